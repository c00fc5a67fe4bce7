#pragma once

// One capacity for every path buffer. DOS's 64 bytes would cut real host
// paths; a path that does not fit is refused, never cut.
constexpr int PATH_CAPACITY = 1024;
