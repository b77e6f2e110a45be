#pragma once
// A notice the outlet's back office published for the outlet.

#include "model/record_rules.h"

struct NoticeboardPojo {
    OptText title;
    OptText description;
    OptText imageUrl;

    // "title", "description", "image_url": texts or null. The element's "id"
    // (a number or null) and "image" (a text or null) are checked, not kept.
    static NoticeboardPojo fromJson(const Json &obj);

    bool operator==(const NoticeboardPojo &) const = default;
};
