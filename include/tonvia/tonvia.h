// The whole tonvia library.
#ifndef TONVIA_TONVIA_H
#define TONVIA_TONVIA_H

#include "tonvia/version.h"
#include "tonvia/check.h"
#include "tonvia/stream.h"
#include "tonvia/controllers.h"
#include "tonvia/sysex.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"
#include "tonvia/copier.h"
#include "tonvia/mergereader.h"
#include "tonvia/textnames.h"

#endif
