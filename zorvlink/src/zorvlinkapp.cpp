#include "zorvlinkapp.h"

namespace zorv {

CZorvlinkApp theApp;

}  // namespace zorv
