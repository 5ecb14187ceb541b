/*
 * The suite's product registry file: key=value lines written by the installer.
 */
#ifndef PYXCFL_REGISTRY_H
#define PYXCFL_REGISTRY_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Candidate paths of the registry file, in the order OSSuptAttach tries them. A client may
 * point them elsewhere before it attaches. */
extern PYXCFL_API const astring *p_gZTRegPFNames[2];

/* The registry file in use (one of the candidates, never a copy); null until chosen. */
extern PYXCFL_API const astring *p_gZTRegPathFileName;

/*
 * Reads the value of pKey from the registry file pPathFileName.
 * Returns a malloc'ed copy of the trimmed value, or, when the file cannot be opened or holds no
 * such key, a malloc'ed copy of pDefault (null without a default). The caller frees the result.
 */
PYXCFL_API astring *SUPTMiscIPCGetConfigUTF8Value(const astring *pPathFileName,
                                                  const astring *pKey,
                                                  const astring *pDefault);

PYXCFL_END_DECLS

#endif /* PYXCFL_REGISTRY_H */
