#pragma once
// The star chest widget and its two counters written by the end of a level.
#include "ui/menus/ChestUI.h"
