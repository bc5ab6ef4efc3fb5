// Names under which our processes meet on the bus. Written down in docs/bus-interface.md;
// a program in another language that uses the same names owns windows like ours.
#pragma once

namespace bus {

inline constexpr char kObjectPath[] = "/org/funsetup/Windows";
inline constexpr char kInterface[] = "org.funsetup.Windows1";
// Each process owns kNamePrefix + "." + an element built from its unique name.
inline constexpr char kNamePrefix[] = "org.funsetup.Windows";

}  // namespace bus
