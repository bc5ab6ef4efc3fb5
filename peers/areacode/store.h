// Durable replace of the stored number, never following a link below the root.
#pragma once

#include <string_view>

namespace areacode {

bool StoreNumber(const char* root, std::string_view number);

}  // namespace areacode
