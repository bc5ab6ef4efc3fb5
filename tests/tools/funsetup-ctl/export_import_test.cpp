// export, import and diff through the real program.
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>

#include <sys/stat.h>

#include "settings/option_index.h"
#include "tests/tools/funsetup-ctl/ctl_fixture.h"

namespace {

using test_support::Bytes;
using test_support::MakeRecord;

// The temporary stream closes at the end of the statement, so the file is complete before a child
// process opens it. Binary mode keeps line ends as given.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Bytes no name can say: a switch at 2, two TV sources at once, byte 40 set,
// and a spread of other values.
SettingsRecord OddRecord() {
  SettingsRecord r{};
  // Gives values from 0 to 6 in a fixed pattern: index 10 gets 370 % 7 = 6. The lines below then
  // overwrite the bytes the tests look at.
  for (size_t i = 0; i < OPTION_COUNT; ++i) r[i] = static_cast<BYTE>(i * 37 % 7);
  r[OPT_USB] = 2;
  r[OPT_NAVI] = 1;
  r[OPT_RDS] = 0;
  r[OPT_TV_CMMB_SOFT] = 1;
  r[OPT_TV_DVB] = 1;
  r[OPT_BYTE40] = 1;
  r[3] = 255;
  // Comes last, because the checksum has to be taken from the finished record.
  r[CHECKSUM_OFFSET] = ChecksumOf(r);
  return r;
}

// Takes a record that names alone cannot express through a file and back. The export falls back to
// byte.N lines where a value has no name: usb at 2 becomes byte.34=2, and the TV group with two
// sources set is given byte by byte instead of as tv_source. Both imported copies must equal the
// source's primary, and diff between the two roots must agree.
TEST_F(CtlRoot, ExportThenImportOnAnEmptyRootGivesIdenticalCopies) {
  WriteCopies(OddRecord());
  const std::string file = m_root.str() + "/settings.txt";
  const CtlResult exported = Ctl({"export", file});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string text = test_support::ReadText(file);
  EXPECT_EQ(text.rfind("# funsetup-ctl settings, format 1\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nnavi=on\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nbyte.34=2\n"), std::string::npos) << "usb=2 has no name:\n" << text;
  EXPECT_NE(text.find("\nbyte.26=1\nbyte.37=1\nbyte.49="), std::string::npos) << text;
  EXPECT_EQ(text.find("tv_source"), std::string::npos) << text;
  // Without FILE the same lines go to stdout.
  EXPECT_EQ(Ctl({"export"}).out, text);

  TempDir other("ctl-import");
  const std::string emptyRoot = other.str() + "/device";
  const CtlResult imported = RunCtl(emptyRoot, {"import", file});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsIni(emptyRoot)), Primary());
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsBak(emptyRoot)), Primary());
  EXPECT_EQ(RunCtl(emptyRoot, {"diff", Root()}).status, 0);
}

// The link's target keeps its text while the link's own name becomes a regular file, so an export
// cannot overwrite a file elsewhere through a link.
TEST_F(CtlRoot, ExportReplacesALinkAtItsNameInsteadOfWritingThroughIt) {
  WriteCopies(MakeRecord(0));
  const std::string target = m_root.str() + "/elsewhere", link = m_root.str() + "/export.txt";
  WriteText(target, "keep");
  std::filesystem::create_symlink(target, link);
  const CtlResult r = Ctl({"export", link});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::ReadText(target), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test_support::ReadText(link).rfind("# funsetup-ctl settings", 0), 0u);
  // A temporary file under this name must not be left beside the export.
  EXPECT_FALSE(std::filesystem::exists(link + ".tmp"));
}

struct BadImport {
  const char* name;
  std::string badLine;  // put before line 5 of a good export; a header replaces line 1
  int reportedLine;
  const char* says;  // after "FILE:LINE: "
};

void PrintTo(const BadImport& c, std::ostream* os) { *os << c.name; }

// A good export: 1 header, 2 comment, 3 navi ... 7 usb ... 21 key_light, 22 tv_source; one more after the bad line.
const BadImport kBadImports[] = {
    {"UnknownName", "satnav=on", 5, "unknown setting satnav"},
    {"SwitchOutOfRange", "navi=3", 5, "bad value 3 for navi"},
    {"ByteOutOfRange", "byte.0=300", 5, "bad value 300 for byte.0"},
    {"NoSuchByte", "byte.86=1", 5, "unknown setting byte.86"},
    {"Duplicate", "usb=off", 8, "usb gives byte 34 again (line 5 gave it)"},
    {"DuplicateThroughTheGroup", "byte.37=0", 23, "tv_source gives byte 37 again (line 5 gave it)"},
    {"Malformed", "navi on", 5, "not a name=value line: navi on"},
    {"NewerFormat", "# funsetup-ctl settings, format 2", 1, "format 2 is not one this program reads (1)"},
};

// CtlRoot already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ImportRefused : public CtlRoot, public ::testing::WithParamInterface<BadImport> {};

TEST_P(ImportRefused, NamesTheLineAndChangesNothing) {
  const BadImport& c = GetParam();
  // With usb on, the export holds usb=on, so the inserted usb=off of the Duplicate row also
  // contradicts it.
  WriteCopies(MakeRecord(0, {{OPT_USB, 1}}));
  const std::string file = m_root.str() + "/settings.txt";
  ASSERT_EQ(Ctl({"export", file}).status, 0);
  std::string text = test_support::ReadText(file);
  if (c.badLine[0] == '#') {
    // Replaces up to the line break but not the break itself, so the line count stays the same.
    text.replace(0, text.find('\n'), c.badLine);
  } else {
    size_t at = 0;
    for (int line = 1; line < 5; ++line) at = text.find('\n', at) + 1;
    text.insert(at, c.badLine + "\n");
  }
  WriteText(file, text);
  // The import file lies beside the device root, not in the settings folder, so the snapshots
  // compare only what the program stores.
  const auto before = Snapshot();
  const CtlResult r = Ctl({"import", file});
  EXPECT_EQ(r.status, 1);
  const std::string where = file + ":" + std::to_string(c.reportedLine) + ": ";
  EXPECT_NE(r.err.find(where + c.says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  // Exactly one line break means one message: the import stops at the first bad line and does not
  // report the others.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Lines, ImportRefused, ::testing::ValuesIn(kBadImports),
                         [](const auto& p) { return std::string(p.param.name); });

// A file far larger than any export is something else given by mistake: not read at all.
TEST_F(CtlRoot, AFileTooLargeForAnExportIsRefusedUnread) {
  WriteCopies(MakeRecord(0, {{OPT_USB, 1}}));
  const std::string file = m_root.str() + "/huge.txt";
  // One byte over 1 MiB, 1048577 in all. The error must give the size as its reason and not a
  // fault at some line.
  WriteText(file, std::string((1 << 20) + 1, '#'));
  const auto before = Snapshot();
  const CtlResult r = Ctl({"import", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read " + file + ": too large for an export"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(), before);
}

// A file of a few lines changes those over settings that load, and only a
// whole export may stand in for settings that do not.
TEST_F(CtlRoot, APartialImportChangesItsLinesAndNeedsSettingsThatLoad) {
  const std::string file = m_root.str() + "/some.txt";
  // Also tries what hand editing brings: a comment, spaces around the equals sign, a Windows line
  // end and an empty line.
  WriteText(file, "# a hand-written few\nusb = on\r\n\ntv_source=analog\n");
  const CtlResult refused = Ctl({"import", file});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("no settings in "), std::string::npos) << refused.err;

  // Byte 5 is not in the file, so its 9 must survive the import. A result built from defaults or
  // zeros would lose it.
  WriteCopies(MakeRecord(0, {{5, 9}}));
  const CtlResult r = Ctl({"import", file});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes p = Primary();
  ASSERT_EQ(p.size(), SETTINGS_RECORD_SIZE);
  EXPECT_EQ(p[OPT_USB], 1);
  EXPECT_EQ(p[OPT_TV_ANALOG], 1);
  EXPECT_EQ(p[5], 9);

  // diff against the file compares the bytes it gives: the same now.
  EXPECT_EQ(Ctl({"diff", file}).status, 0);
  // The file no longer mentions tv_source, which is analog here by now, so diff must report usb
  // alone and stay silent on what the file does not give.
  WriteText(file, "usb=off\n");
  const CtlResult d = Ctl({"diff", file});
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.out, "usb: on here, off in " + file + "\n");
}

// Starts from two equal roots to show status 0, then changes three settings in the other one. The
// expected text also fixes the order, named settings before plain bytes, and the change of TV
// source takes one line although it touches more than one byte.
TEST_F(CtlRoot, DiffListsEachSettingThatDiffersFromAnotherRoot) {
  WriteCopies(MakeRecord(0, {{OPT_TV_CMMB_SOFT, 1}}));
  TempDir other("ctl-diff");
  const std::string otherRoot = other.str();
  ASSERT_TRUE(test_support::WriteSettingsCopies(otherRoot, MakeRecord(0, {{OPT_TV_CMMB_SOFT, 1}})));
  EXPECT_EQ(Ctl({"diff", otherRoot}).status, 0);

  ASSERT_EQ(RunCtl(otherRoot, {"set", "rds=on", "tv_source=dvb", "byte.7=12"}).status, 0);
  const CtlResult d = Ctl({"diff", otherRoot});
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.out, "rds: off here, on in " + otherRoot + "\n" + "tv_source: cmmb_soft here, dvb in " + otherRoot +
                       "\n" + "byte.7: 0 here, 12 in " + otherRoot + "\n");
  // The option is accepted after the operand too. Only the start of the JSON is compared, up to
  // the first difference.
  const CtlResult j = Ctl({"diff", otherRoot, "--json"});
  EXPECT_EQ(j.out.rfind("{\"same\":false,\"differences\":[{\"name\":\"rds\",\"here\":\"off\",\"other\":\"on\"}", 0), 0u)
      << j.out;

  // Trouble on either side is 2, not a difference.
  EXPECT_EQ(Ctl({"diff", other.str() + "/absent"}).status, 2);
  // This is the folder that holds the device root, so it exists but has no settings of its own.
  EXPECT_EQ(Ctl({"diff", m_root.str()}).status, 2) << "a root with no settings";
}

// Two TV groups that read as the same source still differ: diff shows their bytes.
TEST_F(CtlRoot, DiffShowsTheBytesOfTvGroupsThatReadAlike) {
  WriteCopies(MakeRecord(0, {{OPT_TV_CMMB_SOFT, 1}, {OPT_TV_DVB, 1}}));
  TempDir other("ctl-diff");
  ASSERT_TRUE(test_support::WriteSettingsCopies(other.str(), MakeRecord(0, {{OPT_TV_CMMB_SOFT, 1}})));
  // Builds the expected text for one side. Only the DVB byte varies, 1 here and 0 in the other
  // root; the other three are the same on both sides but still listed, because diff prints the
  // whole group.
  auto bytes = [](int dvb) {
    return "byte." + std::to_string(OPT_TV_CMMB_SOFT) + "=1 byte." + std::to_string(OPT_TV_DVB) + "=" +
           std::to_string(dvb) + " byte." + std::to_string(OPT_TV_ANALOG) + "=0 byte." +
           std::to_string(OPT_TV_CMMB_HARD) + "=0";
  };
  const CtlResult d = Ctl({"diff", other.str()});
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.out, "tv_source: " + bytes(1) + " here, " + bytes(0) + " in " + other.str() + "\n");
}

// diff's trouble on the other side names the other side, not this root.
TEST_F(CtlRoot, DiffNamesTheOtherRootWhenItHasNoSettings) {
  WriteCopies(MakeRecord(0));
  TempDir other("ctl-diff");
  const std::string otherRoot = other.str() + "/unit";
  std::filesystem::create_directories(otherRoot);
  const CtlResult d = Ctl({"diff", otherRoot});
  EXPECT_EQ(d.status, 2);
  EXPECT_EQ(d.err, "funsetup-ctl: diff: no settings in " + test_support::SettingsFolder(otherRoot).string() +
                       ": neither copy is there\n");
}

// An input that is no regular file (a device without end, a FIFO nobody writes) is refused at
// once with one line, for import and diff alike, and nothing is written.
TEST_F(CtlRoot, AnInputThatIsNoRegularFileIsRefusedAtOnce) {
  WriteCopies(MakeRecord(0, {{OPT_USB, 1}}));
  const std::string fifo = m_root.str() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto before = Snapshot();
  for (const std::string& input : std::vector<std::string>{"/dev/zero", "/dev/urandom", fifo, m_root.str()}) {
    for (const char* command : {"import", "diff"}) {
      SCOPED_TRACE(std::string(command) + " " + input);
      const CtlResult r = Ctl({command, input});
      if (input == m_root.str() && std::string(command) == "diff") continue;  // a folder is another root to diff
      EXPECT_EQ(r.status, std::string(command) == "import" ? 1 : 2) << r.err;
      EXPECT_EQ(r.err, std::string("funsetup-ctl: ") + command + ": cannot read " + input + ": not a regular file\n");
      EXPECT_LT(r.ms, 10000);
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
