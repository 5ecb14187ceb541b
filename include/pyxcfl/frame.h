/*
 * Module frame: versions of the library.
 */
#ifndef PYXCFL_FRAME_H
#define PYXCFL_FRAME_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

PYXCFL_API u32 SUPTMiscGetMajorVersion(void);
PYXCFL_API u32 SUPTMiscGetMinorVersion(void);
PYXCFL_API u32 SUPTMiscGetRevision(void);

PYXCFL_END_DECLS

#endif /* PYXCFL_FRAME_H */
