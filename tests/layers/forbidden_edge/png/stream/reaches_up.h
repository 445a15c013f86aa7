// A stream file that uses the rows above it: the layer check must refuse it.
#pragma once

#include "png/rows/unfilter.h"
