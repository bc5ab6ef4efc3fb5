// A library that defines no SetAreaCode itself but links one that does.
#include "peers/areacode/areacode.h"

extern "C" __attribute__((visibility("default"))) int DependerCallsThrough() { return SetAreaCode(nullptr, 0); }
