#include "game/gameplay/pe_destory_timed.h"
