// The rule that keeps two pages out of one file belongs to the pages' addresses.
#pragma once

#include "site/PageAddress.h"
