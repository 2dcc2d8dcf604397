// A row packed in one block gives back each value as it went in.
#include "platform/data/PackedRow.h"

#include <gtest/gtest.h>

using namespace platform::data;

TEST(PackedRow, GivesBackEachValueAsItWentIn) {
    const std::string longText(300, 'x');
    const std::vector<Value> values{Value(),
                                    Value(2.5),
                                    Value(std::int64_t(-7)),
                                    Value("curto"),
                                    Value(longText),
                                    Value(DateTime{46000.25}),
                                    Value(Blob{QByteArray("a\0b", 3)}),
                                    Value(Blob{}),
                                    Value("ação")};
    const PackedRow row(values);
    ASSERT_EQ(row.size(), int(values.size()));
    for (int i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row.at(i).storage().index(), values[std::size_t(i)].storage().index());
        EXPECT_TRUE(row.at(i) == values[std::size_t(i)]);
        Value into("um texto que já estava aqui");
        row.assignTo(i, into);
        EXPECT_TRUE(into == values[std::size_t(i)]);
    }
    EXPECT_TRUE(row.at(-1).isNull());
    EXPECT_TRUE(row.at(row.size()).isNull());
    EXPECT_EQ(row.unpack().size(), values.size());

    // Cells handed over one by one pack the same; empty text is null, as in a Value.
    PackedRow::Builder b;
    b.text("");
    b.real(1);
    b.text("z");
    const PackedRow small = b.pack();
    EXPECT_TRUE(small.isNull(0));
    EXPECT_DOUBLE_EQ(small.at(1).toDouble(), 1);
    EXPECT_EQ(small.at(2).text(), "z");
    b.clear();
    EXPECT_EQ(b.pack().size(), 0);
    EXPECT_TRUE(PackedRow().empty());
}
