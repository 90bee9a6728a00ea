#include "tools/sort/sort.h"

namespace sorttool {

KeyRange keyrange;

}  // namespace sorttool
