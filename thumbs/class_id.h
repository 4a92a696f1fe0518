// The thumbnail handler's class, as registered and as Explorer asks for it.
#ifndef MIRN_THUMBS_CLASS_ID_H
#define MIRN_THUMBS_CLASS_ID_H

#include <guiddef.h>

constexpr GUID kThumbnailHandlerClass = {
    0x3018609e, 0x7a9c, 0x433c, {0x8d, 0xd4, 0x7e, 0x70, 0xea, 0x27, 0xf1, 0x85}};

#endif
