#include "tools/hostbuilder.h"
