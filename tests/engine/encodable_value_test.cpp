/*
 * Pins down how C++ and Qt values become encodable values and come back. The type chosen at
 * construction decides what is stored, lenient readers give an empty or zero result on a mismatch,
 * and map keys need a consistent order even for unusual doubles.
 */
#include "engine/encodable_value.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(EncodableValue, ConstructorsPickTheWireTypeFromTheCppType)
{
    // C++ prefers the built-in pointer-to-bool conversion over a user-defined one to QString, so
    // literals need their own handling.
    EXPECT_TRUE(EncodableValue("text").is<QString>()) << "a literal must not become a bool";
    EXPECT_TRUE(EncodableValue(7).is<std::int32_t>());
    EXPECT_TRUE(EncodableValue(short(7)).is<std::int32_t>());
    EXPECT_TRUE(EncodableValue(qint64(7)).is<std::int64_t>());
    EXPECT_TRUE(EncodableValue(7u).is<std::int64_t>()) << "unsigned 32-bit values do not fit int32";
    EXPECT_TRUE(EncodableValue(0.5f).is<double>());
    EXPECT_TRUE(EncodableValue(false).is<bool>());
    EXPECT_TRUE(EncodableValue(nullptr).isNull());
    // This is the largest unsigned 32-bit value; squeezed into int32 it would read as -1.
    EXPECT_EQ(EncodableValue(4294967295u).toInt(), 4294967295);
}

TEST(EncodableValue, LenientReadersAnswerEmptyForOtherTypes)
{
    const EncodableValue args = EncodableMap{{"title", "Maghrib"}, {"progress", 0.5}, {"count", 3}};
    EXPECT_EQ(args.value("title").toString(), "Maghrib");
    EXPECT_DOUBLE_EQ(args.value("progress").toDouble(), 0.5);
    // An integer widens to double, but the checks below show that numbers and text do not convert
    // into each other.
    EXPECT_DOUBLE_EQ(args.value("count").toDouble(), 3.0);
    EXPECT_TRUE(args.contains("count"));
    EXPECT_FALSE(args.contains("missing"));
    EXPECT_TRUE(args.value("missing").isNull());
    EXPECT_EQ(args.value("count").toString(), QString());
    EXPECT_EQ(args.value("title").toInt(), 0);
    EXPECT_TRUE(EncodableValue(5).value("title").isNull());
    EXPECT_TRUE(EncodableValue("x").toList().empty());
}

TEST(EncodableValue, NaNKeysKeepTheMapConsistent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EncodableMap map;
    // With a plain < NaN compares false both ways with every number, which breaks a map's
    // ordering. Here the second write replaces the first.
    map[nan] = 1;
    map[nan] = 2;
    map[0.0] = 3;
    map[-0.0] = 4;
    EXPECT_EQ(map.size(), 3u) << "one NaN key, and 0.0 and -0.0 apart";
    EXPECT_EQ(map.at(nan), EncodableValue(2));
}

TEST(EncodableValue, ConvertsToAndFromQtVariants)
{
    const QVariantMap widgetData{{"city", "Colombo"}, {"fajr", "2026-03-01T04:58:00.000"}, {"flag", true},
        {"count", 2}, {"list", QVariantList{1.5, QVariant()}}, {"names", QStringList{"a", "b"}}};
    const EncodableValue value = EncodableValue::fromVariant(widgetData);
    EXPECT_EQ(value.value("city").toString(), "Colombo");
    EXPECT_TRUE(value.value("flag").is<bool>());
    EXPECT_TRUE(value.value("count").is<std::int32_t>());
    EXPECT_EQ(value.value("names"), EncodableValue(EncodableList{"a", "b"}));

    // The round trip changes one type: a string list returns as a general variant list.
    QVariantMap expected = widgetData;
    expected["names"] = QVariantList{"a", "b"};
    EXPECT_EQ(value.toVariant().toMap(), expected);

    EXPECT_THROW(EncodableValue::fromVariant(QVariant::fromValue(QPoint(1, 2))), std::invalid_argument);
}

} // namespace
