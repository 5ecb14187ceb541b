// The texts of a booln in a file.
#include "pyxcfl/ini.h"

extern "C" {

PYXCFL_API const astring* pStrTRUE = "TRUE";
PYXCFL_API const astring* pStrFALSE = "FALSE";

}  // extern "C"
