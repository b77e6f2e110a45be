/*
 * Reads a notice from JSON, keeping three texts and throwing RecordTypeError when the unkept id is
 * present, non-null and not a number.
 */
#include "model/notice_records.h"

NoticeboardPojo NoticeboardPojo::fromJson(const Json &obj)
{
    rec::requireObject(obj, "notice");
    if (auto it = obj.find("id"); it != obj.end() && !it->is_null() && !it->is_number())
        throw RecordTypeError("member id is not a number");
    (void)rec::text(obj, "image");
    NoticeboardPojo n;
    n.title = rec::text(obj, "title");
    n.description = rec::text(obj, "description");
    n.imageUrl = rec::text(obj, "image_url");
    return n;
}
