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

// A row edited in its numbers is one copy with those cells replaced; a text set or
// replaced is left to the builder.
TEST(PackedRow, PatchedReplacesOnlyTheCellsSet) {
    const PackedRow row(std::vector<Value>{Value(1.5), Value("texto"), Value(std::int64_t(3)), Value(), Value(DateTime{46000})});
    std::vector<Value> edit(5);
    edit[0] = Value(9.0);
    edit[3] = Value(DateTime{46001.5});
    edit[4] = Value();
    std::vector<std::uint8_t> set{1, 0, 0, 1, 1};
    PackedRow out;
    ASSERT_TRUE(row.patched(edit, set, out));
    EXPECT_TRUE(out.at(0) == Value(9.0));
    EXPECT_EQ(out.at(1).text(), "texto");
    EXPECT_TRUE(out.at(2).isInteger());
    EXPECT_EQ(out.at(2).toInt64(), 3);
    EXPECT_TRUE(out.at(3).isDate());
    EXPECT_DOUBLE_EQ(out.at(3).toDate().days, 46001.5);
    EXPECT_TRUE(out.at(4).isNull());
    EXPECT_DOUBLE_EQ(row.at(0).toDouble(), 1.5);   // the original stays as it was

    set = {0, 1, 0, 0, 0};   // replacing a text
    edit[1] = Value(2.0);
    EXPECT_FALSE(row.patched(edit, set, out));
    set = {0, 0, 0, 1, 0};   // setting one
    edit[3] = Value("novo");
    EXPECT_FALSE(row.patched(edit, set, out));
    EXPECT_TRUE(out.at(0) == Value(9.0));   // untouched on refusal
}

// Rows packed into an arena read back as rows of their own do; a row too large for its
// blocks gets a block of its own.
TEST(PackedRow, ArenaRowsReadBackAndLargeRowsStandAlone) {
    RowArena arena;
    PackedRow::Builder b;
    std::vector<PackedRow> rows;
    for (int i = 0; i < 2000; ++i) {
        b.clear();
        b.real(i);
        b.text("linha " + std::to_string(i));
        rows.push_back(b.pack(arena));
    }
    EXPECT_GT(arena.blockCount(), 1u);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(rows[std::size_t(i)].inArena());
        EXPECT_DOUBLE_EQ(rows[std::size_t(i)].at(0).toDouble(), i);
        EXPECT_EQ(rows[std::size_t(i)].at(1).text(), "linha " + std::to_string(i));
    }
    b.clear();
    b.text(std::string(100000, 'x'));
    PackedRow large = b.pack(arena);
    EXPECT_FALSE(large.inArena());
    EXPECT_EQ(large.at(0).text().size(), 100000u);
    PackedRow moved = std::move(rows[5]);
    EXPECT_TRUE(rows[5].empty());
    EXPECT_EQ(moved.at(1).text(), "linha 5");
}

// A row larger than the arena's next block (an XML of some kilobytes read first) gets a block
// that holds it, and the rows after it are not written over it.
TEST(PackedRow, ARowLargerThanTheNextBlockIsHeldWhole) {
    for (const std::size_t bytes : {std::size_t(4090), std::size_t(8026), std::size_t(16000)}) {
        RowArena arena;
        PackedRow::Builder b;
        b.text(std::string(bytes, 'x'));
        PackedRow large = b.pack(arena);
        ASSERT_TRUE(large.inArena()) << bytes;
        std::vector<PackedRow> rows;
        for (int i = 0; i < 50; ++i) {
            b.clear();
            b.text(std::string(bytes, char('a' + i % 26)));
            rows.push_back(b.pack(arena));
        }
        EXPECT_EQ(large.at(0).text(), std::string(bytes, 'x')) << bytes;
        for (int i = 0; i < 50; ++i) EXPECT_EQ(rows[std::size_t(i)].at(0).text(), std::string(bytes, char('a' + i % 26))) << bytes;
    }
}

// A closed dataset's full-size blocks wait in a bounded pool, and the next arena reads into
// them: rows read there must read back as themselves, not as what the block held before.
TEST(PackedRow, FullSizeBlocksOfAClearedArenaAreReusedWithinTheirBound) {
    auto fill = [](RowArena& arena, std::vector<PackedRow>& rows, int n, const char* prefix) {
        PackedRow::Builder b;
        for (int i = 0; i < n; ++i) {
            b.clear();
            b.integer(i);
            b.text(prefix + std::to_string(i));
            rows.push_back(b.pack(arena));
        }
    };
    const std::size_t pooledAtStart = RowArena::pooledBlocks();
    std::size_t blocks = 0;
    {
        RowArena arena;
        std::vector<PackedRow> rows;
        fill(arena, rows, 200000, "primeira ");   // ~ 10 MB: many full-size blocks
        blocks = arena.blockCount();
        rows.clear();
        arena.clear();
    }
    const std::size_t pooled = RowArena::pooledBlocks();
    EXPECT_GT(pooled, pooledAtStart + blocks / 2);
    EXPECT_LE(pooled, 512u);

    RowArena again;
    std::vector<PackedRow> rows;
    fill(again, rows, 20000, "segunda ");
    EXPECT_LT(RowArena::pooledBlocks(), pooled);
    for (int i : {0, 7777, 19999}) {
        EXPECT_EQ(rows[std::size_t(i)].at(0).toDouble(), i);
        EXPECT_EQ(rows[std::size_t(i)].at(1).text(), "segunda " + std::to_string(i));
    }

    // However many blocks are freed at once, the pool keeps no more than its bound.
    {
        std::vector<RowArena> big(3);
        std::vector<PackedRow> r;
        std::size_t held = 0;
        for (RowArena& a : big) {
            fill(a, r, 450000, "x");
            held += a.blockCount();
        }
        ASSERT_GT(held, 600u);
        r.clear();
    }
    EXPECT_LE(RowArena::pooledBlocks(), 512u);
}
