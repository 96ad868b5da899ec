/*
 * Turns bookmark items and categories into box records and back. A field's number is its position
 * in the list given to boxRecord, and read asks for the same numbers, so a reordered list would
 * misread records already stored.
 */
#include "data/repositories/bookmark_adapters.h"

#include "data/repositories/box_record.h"

nlohmann::json BookmarkItemAdapter::write(const BookmarkItem& item) const
{
    return boxRecord({ item.id.toStdString(), item.type.toStdString(), item.contentId.toStdString(),
        item.categoryId.toStdString(), item.title.toStdString(), item.source.toStdString(), boxDateTime(item.createdAt) });
}

BookmarkItem BookmarkItemAdapter::read(const nlohmann::json& data) const
{
    const BoxRecordFields fields(data, "BookmarkItem");
    // A field that is absent or of another kind throws, while extra fields are ignored.
    return BookmarkItem { fields.text(0), fields.text(1), fields.text(2), fields.text(3), fields.text(4), fields.text(5),
        fields.dateTime(6) };
}

nlohmann::json BookmarkCategoryAdapter::write(const BookmarkCategory& category) const
{
    return boxRecord({ category.id.toStdString(), category.name.toStdString(), category.iconCodePoint, category.isDefault,
        boxDateTime(category.createdAt) });
}

BookmarkCategory BookmarkCategoryAdapter::read(const nlohmann::json& data) const
{
    const BoxRecordFields fields(data, "BookmarkCategory");
    // The icon is read as 64 bits and narrowed to the model's int.
    return BookmarkCategory { fields.text(0), fields.text(1), static_cast<int>(fields.integer(2)), fields.boolean(3),
        fields.dateTime(4) };
}
