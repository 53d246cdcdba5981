// The debris programs' texts: the binning and bounds programs take the piece's projection
// and reach from one snippet, the faithful render draws the piece with the same lines, and
// every program cut from the faithful text reads atlas colours the same way.
#include "debris/debris_binned_render.h"
#include "debris/debris_layered_texts.h"
#include "debris/debris_render_fs.h"
#include "debris/debris_render_text_parts.h"
#include "debris/material_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Whether every line of the snippet stands in `text` as a whole line (any indentation), in
// the snippet's order.
bool HasSnippetLines(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    std::size_t next = 0;
    for (const std::string& want : Lines(debris::kPieceProjection)) {
        while (next < lines.size() && lines[next].substr(lines[next].find_first_not_of(' ') == std::string::npos
                                                             ? lines[next].size()
                                                             : lines[next].find_first_not_of(' ')) != want)
            ++next;
        if (next == lines.size()) return false;
        ++next;
    }
    return true;
}

// The snippet as one block, each line indented by `indent` spaces.
std::string Block(int indent) {
    std::string block;
    for (const std::string& line : Lines(debris::kPieceProjection)) block += std::string(size_t(indent), ' ') + line + "\n";
    return block;
}

TEST(DebrisRenderTexts, BinningAndBoundsTakeTheProjectionFromTheSnippet) {
    const std::string& binning = debris::BinningFragmentText();
    ASSERT_FALSE(binning.empty());
    EXPECT_NE(binning.find(Block(8)), std::string::npos) << binning;
    EXPECT_EQ(binning.find(debris::kPieceProjectionMarker), std::string::npos);
    for (int row = 0; row < debris::kMaterialRows; ++row) {
        SCOPED_TRACE(row);
        const std::string bounds = debris::BoundsFragmentText(debris::kMaterialTable[row]);
        ASSERT_FALSE(bounds.empty());
        EXPECT_NE(bounds.find(Block(4)), std::string::npos);
        EXPECT_EQ(bounds.find(debris::kPieceProjectionMarker), std::string::npos);
    }
    // The faithful render, and every program cut from it, draws with the same lines.
    EXPECT_TRUE(HasSnippetLines(debris::kDebrisRenderFS));
    EXPECT_TRUE(HasSnippetLines(debris::PieceFragmentText(debris::kMaterialTable[0])));
}

TEST(DebrisRenderTexts, TheSnippetGoesOnlyWhereTheMarkerStandsAlone) {
    EXPECT_EQ(debris::WithPieceProjection("void main()\n{\n}\n"), "");
    EXPECT_EQ(debris::WithPieceProjection("    x = 1; PIECE_PROJECTION\n"), "");
    EXPECT_EQ(debris::WithPieceProjection("a\n  PIECE_PROJECTION\nb\n"), "a\n" + Block(2) + "b\n");
    // At the very end of a text without a last newline.
    EXPECT_EQ(debris::WithPieceProjection("PIECE_PROJECTION"), Block(0));
}

// Atlas tiles are read with tileColour in every path; the picture's own colours (the room
// light, the floor) keep unpm, whose cut at an alpha of 1e-3 suits a picture of any depth.
TEST(DebrisRenderTexts, AtlasSamplesAreReadWithTileColour) {
    const std::string faithful = debris::kDebrisRenderFS;
    EXPECT_EQ(faithful.find("unpm(tileAt"), std::string::npos);
    EXPECT_EQ(faithful.find("unpm(pc"), std::string::npos);
    EXPECT_NE(faithful.find("tileColour(pc, vec3(0.5))"), std::string::npos);
    for (int row = 0; row < debris::kMaterialRows; ++row) {
        const std::string piece = debris::PieceFragmentText(debris::kMaterialTable[row]);
        EXPECT_EQ(piece.find("unpm(tileAt"), std::string::npos) << row;
        EXPECT_NE(piece.find("vec3 tileColour(vec4 v, vec3 d)"), std::string::npos) << row;
    }
}

}  // namespace
