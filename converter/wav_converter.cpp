#include "converter/wav_converter.h"
