/*
 * The suite's event log files: where they lie, the event categories and their texts, each
 * file's maximum size and the one backup generation a full log moves to.
 */
#ifndef PYXCFL_LOGFILES_H
#define PYXCFL_LOGFILES_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* The text of an event category: 1 "Data Broker", 2 "Probeworks Service", 3 "Volume Service",
 * 4 "Console Link Service", 5 "Node Agent Framework", 6 "Revision Ledger"; null for any other
 * value, which the log writers reject. */
PYXCFL_API const astring *GetCategoryUTF8StrFromCatID(u16 category);

PYXCFL_END_DECLS

#endif /* PYXCFL_LOGFILES_H */
