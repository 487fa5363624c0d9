#include "Platform/Image/ImageCodecs.h"
