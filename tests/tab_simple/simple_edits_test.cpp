#include "simple_fixture.h"
