/**
 * @file
 * The suite's product registry file: key=value lines written by the installer, which names the
 * products' directories. Readers take no lock, since the installer alone writes the file; each
 * call opens and closes it.
 */
#ifndef PYXCFL_REGISTRY_H
#define PYXCFL_REGISTRY_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** Candidate paths of the registry file, in the order OSSuptAttach tries them:
 * "/opt/volmar/quorvane/etc/ztreg.cfg", then "/usr/lib/ext/volmar/ztreg.cfg". A client may
 * point them elsewhere before it attaches. */
extern PYXCFL_API const astring *p_gZTRegPFNames[2];

/** The registry file in use (one of the candidates, never a copy); null until chosen. */
extern PYXCFL_API const astring *p_gZTRegPathFileName;

/** Reads the value of a key from a registry file.
 * @param pPathFileName the registry file.
 * @param pKey the key.
 * @param pDefault the value when the file cannot be opened or holds no such key; may be null.
 * @return a malloc'ed copy of the trimmed value of the first line of the key; a malloc'ed copy
 *         of pDefault (null without a default) also for a null path or key or a key holding
 *         '='; null when memory runs out. The caller frees it with SMFreeMem or free. */
PYXCFL_API astring *SUPTMiscIPCGetConfigUTF8Value(const astring *pPathFileName,
                                                  const astring *pKey,
                                                  const astring *pDefault);

PYXCFL_END_DECLS

#endif /* PYXCFL_REGISTRY_H */
