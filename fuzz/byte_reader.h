// Takes the fuzz input front to back; past its end every read gives the fallback, so any input
// decodes to a whole case and a short seed file is still a readable one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  std::uint8_t Byte(std::uint8_t fallback = 0) { return m_pos < m_size ? m_data[m_pos++] : fallback; }
  // Little-endian, as libFuzzer writes the constants it sees compared.
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return v;
  }
  // Up to n bytes as they stand.
  std::string Text(size_t n) {
    const size_t take = n < Left() ? n : Left();
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), take);
    m_pos += take;
    return s;
  }
  // Bytes up to the next NUL (dropped) or the end.
  std::string UntilNul() {
    std::string s;
    while (m_pos < m_size && m_data[m_pos] != 0) s += static_cast<char>(m_data[m_pos++]);
    if (m_pos < m_size) ++m_pos;
    return s;
  }
  size_t Left() const { return m_size - m_pos; }

 private:
  const std::uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

}  // namespace fuzz
