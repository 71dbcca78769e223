#include "loader/image/pictures/name_reading.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/screen_bitmap.h"
#include "loader/image/pictures/screen_graphics.h"

namespace loader::image {

namespace {

constexpr int kItemWidth = 64;
constexpr int kItemHeight = 32;
constexpr std::size_t kItemBytes = ScreenBitmapSize(kItemWidth, kItemHeight);
// Columns before the end of a line that the next letter, with its dark
// border, may still reach into (a letter that starts left of its place, a
// pair set closer together).
constexpr int kNextLetterReach = 3;
// Drawings one picture may cost before it is given up: a name the loader
// drew takes about a hundred at most.
constexpr int kDrawingBudget = 600;
// A line longer than this cannot show in 64 columns.
constexpr int kLongestLine = 64;

// The letters a name is read in, in the order they are tried: where two
// draw alike the first is taken (and the alphabet evened out afterwards).
// "[" is left out: a shown name ends before it. "#" only in line 2: the first
// one splits the lines.
const char16_t kLetters[] =
    u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
    u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    u"0123456789"
    u"abcdefghijklmnopqrstuvwxyz"
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    u" -_.,!?'\"()+=&%$@*:;<>~`^{}|\\/]№«»–—#";

struct Letter {
    QChar ch;
    int advance = 0;
    // Lit pixels of the letter drawn alone at the start of line 1 and of
    // line 2, columns counted from the text's left edge. Pixels where the
    // empty item is lit too are left out, so every pixel here is lit
    // wherever the letter is drawn.
    std::vector<std::pair<int, int>> lit[2];
};

using Item = std::array<uint8_t, BlockSize>;

bool lit(const uint8_t* picture, int x, int y) {
    return (picture[ScreenPixelByte(kItemHeight, x, y)] & ScreenPixelMask(x)) != 0;
}

const std::vector<Letter>& letters() {
    static const std::vector<Letter> all = [] {
        std::vector<Letter> out;
        Item empty{}, drawn{};
        RenderNameLabelLines(empty.data(), QString(), QString(), false);
        const int left = NameLabelTextLeft();
        for (const char16_t* c = kLetters; *c; ++c) {
            Letter letter;
            letter.ch = QChar(*c);
            letter.advance = NameLabelTextAdvance(QString(letter.ch));
            for (int line = 0; line < 2; ++line) {
                RenderNameLabelLines(drawn.data(), line == 0 ? QString(letter.ch) : QString(),
                                     line == 1 ? QString(letter.ch) : QString(), false);
                for (int y = 0; y < kItemHeight; ++y)
                    for (int x = 0; x < kItemWidth; ++x)
                        if (lit(drawn.data(), x, y) && !lit(empty.data(), x, y))
                            letter.lit[line].emplace_back(x - left, y);
            }
            out.push_back(std::move(letter));
        }
        return out;
    }();
    return all;
}

// Cyrillic letters and the Latin ones that draw the same ("о" and "o").
const std::vector<std::pair<QChar, QChar>>& lookAlikes() {
    static const std::vector<std::pair<QChar, QChar>> pairs = [] {
        std::vector<std::pair<QChar, QChar>> out;
        for (const Letter& cyrillic : letters()) {
            if (cyrillic.ch.script() != QChar::Script_Cyrillic) continue;
            for (const Letter& latin : letters()) {
                if (latin.ch.script() == QChar::Script_Latin && latin.advance == cyrillic.advance &&
                    latin.lit[0] == cyrillic.lit[0] && latin.lit[1] == cyrillic.lit[1]) {
                    out.emplace_back(cyrillic.ch, latin.ch);
                    break;
                }
            }
        }
        return out;
    }();
    return pairs;
}

// A line's digits and signs are set like the letters that come first
// after them ("11" closer before a letter than alone), so until the line has
// a letter its drawing is tried with a letter of each alphabet after it, and
// with none.
enum class Alphabet { Cyrillic, Latin, None };

bool isLetter(QChar c) {
    return c.script() == QChar::Script_Cyrillic || c.script() == QChar::Script_Latin;
}

bool hasLetter(const QString& text) { return std::any_of(text.begin(), text.end(), isLetter); }

class Reader {
public:
    Reader(const uint8_t* picture, bool framed) : target_(picture), framed_(framed) {}

    // Reads line (0 or 1) after prefix, the other line drawn as other.
    std::optional<QString> readLine(int line, const QString& prefix, const QString& other) {
        line_ = line;
        other_ = other;
        const int split = NameLabelLineTwoBand();
        rowFrom_ = line == 0 ? 0 : split;
        rowTo_ = line == 0 ? split : kItemHeight;
        for (const Alphabet alphabet : {Alphabet::None, Alphabet::Cyrillic, Alphabet::Latin}) {
            alphabet_ = alphabet;
            Item drawn{};
            const int end = draw(prefix, drawn.data());
            if (!sameColumns(drawn.data(), std::clamp(end - kNextLetterReach, 0, kItemWidth))) continue;
            QString text = prefix;
            if (search(text, drawn.data())) return text;
        }
        return std::nullopt;
    }

private:
    // The letter that sets the alphabet of a line that has none yet.
    QString follower(const QString& text) const {
        if (alphabet_ == Alphabet::None || hasLetter(text)) return {};
        return alphabet_ == Alphabet::Cyrillic ? QStringLiteral(u"н") : QStringLiteral(u"n");
    }

    // Draws text as its line into out; returns where text ends.
    int draw(const QString& text, uint8_t* out) {
        --budget_;
        const QString after = follower(text);
        const QString line = text + after;
        RenderNameLabelLines(out, line_ == 0 ? line : other_, line_ == 0 ? other_ : line, framed_);
        return NameLabelTextLeft() + NameLabelTextAdvance(line) - (after.isEmpty() ? 0 : NameLabelTextAdvance(after));
    }

    // The line's rows of drawn and of the picture agree in columns < columns.
    bool sameColumns(const uint8_t* drawn, int columns) const {
        for (int x = 0; x < columns; ++x)
            for (int y = rowFrom_; y < rowTo_; ++y)
                if (lit(drawn, x, y) != lit(target_, x, y)) return false;
        return true;
    }

    // Depth first: text agrees with the picture as far as its letters
    // reach; drawn is text drawn. On success text is what draws the line.
    bool search(QString& text, const uint8_t* drawn) {
        if (sameColumns(drawn, kItemWidth)) {
            // The letter that set the alphabet lies past the edge.
            text += follower(text);
            return true;
        }
        if (budget_ <= 0 || text.size() >= kLongestLine) return false;
        const bool lettered = hasLetter(text);
        // Where the next letter begins, but for a pair set closer or wider.
        const int start = NameLabelTextLeft() + NameLabelTextAdvance(text);
        Item next{};
        for (const Letter& letter : letters()) {
            if (line_ == 0 && letter.ch == u'#') continue;
            // The line's first letter is of the alphabet tried.
            if (!lettered && isLetter(letter.ch) &&
                (alphabet_ == Alphabet::None ||
                 (letter.ch.script() == QChar::Script_Cyrillic) != (alphabet_ == Alphabet::Cyrillic)))
                continue;
            const QString longer = text + letter.ch;
            // Wholly past the edge: it shows nothing.
            if (start - kNextLetterReach >= kItemWidth) continue;
            // Its own lit pixels must all be lit in the picture, give or take
            // the column a letter's place is rounded or kerned to.
            const auto fitsAt = [&](int shift) {
                for (const auto& [dx, y] : letter.lit[line_]) {
                    const int x = start + dx + shift;
                    if (x >= 0 && x < kItemWidth && !lit(target_, x, y)) return false;
                }
                return true;
            };
            if (!fitsAt(0) && !fitsAt(-1) && !fitsAt(1)) continue;
            if (budget_ <= 0) return false;
            const int end = draw(longer, next.data());
            if (!sameColumns(next.data(), std::clamp(end - kNextLetterReach, 0, kItemWidth))) continue;
            text = longer;
            if (search(text, next.data())) return true;
            text.chop(1);
        }
        return false;
    }

    const uint8_t* target_;
    bool framed_;
    int line_ = 0;
    QString other_;
    Alphabet alphabet_ = Alphabet::Cyrillic;
    int rowFrom_ = 0;
    int rowTo_ = 0;
    int budget_ = kDrawingBudget;
};

bool drawsAs(const uint8_t* picture, int number, const std::string& name, bool framed) {
    Item drawn{};
    RenderNameLabel(drawn.data(), number, name, framed);
    return std::memcmp(drawn.data(), picture, kItemBytes) == 0;
}

// text with its Cyrillic look-alikes written in Latin.
QString inLatin(QString text) {
    for (QChar& c : text) {
        for (const auto& [cyrillic, latin] : lookAlikes()) {
            if (c == cyrillic) {
                c = latin;
                break;
            }
        }
    }
    return text;
}

// In each word, letters that only one alphabet has decide which one its
// look-alikes take: Latin where the word has Latin letters and no Cyrillic
// ones.
QString evenedAlphabet(const QString& name) {
    QString evened;
    for (const QString& word : name.split(u' ')) {
        bool cyrillic = false, latin = false;
        for (const QChar c : word) {
            const bool lookAlike = std::any_of(lookAlikes().begin(), lookAlikes().end(), [&](const auto& pair) {
                return c == pair.first || c == pair.second;
            });
            if (lookAlike) continue;
            if (c.script() == QChar::Script_Cyrillic) cyrillic = true;
            if (c.script() == QChar::Script_Latin) latin = true;
        }
        evened += QString(latin && !cyrillic ? inLatin(word) : word) + u' ';
    }
    evened.chop(1);
    return evened;
}

}  // namespace

std::optional<std::string> ReadNameLabel(const uint8_t* picture, std::size_t size, int number, bool framed) {
    if (!picture || size < kItemBytes || picture[0] != kItemWidth || picture[1] != kItemHeight) return std::nullopt;
    const QString prefix = QString::number(number) + u'.';
    Reader reader(picture, framed);
    const auto line1 = reader.readLine(0, prefix, QString());
    if (!line1) return std::nullopt;
    QString name = line1->mid(prefix.size());
    // Line 2 is there when its rows show more than the empty item does.
    const auto line2 = reader.readLine(1, QString(), *line1);
    if (!line2) return std::nullopt;
    if (!line2->isEmpty()) name += u'#' + *line2;
    const std::string evened = evenedAlphabet(name).toStdString();
    if (drawsAs(picture, number, evened, framed)) return evened;
    const std::string read = name.toStdString();
    if (!drawsAs(picture, number, read, framed)) return std::nullopt;
    return read;
}

std::optional<std::string> ReadVoiceName(const uint8_t* unframed, const uint8_t* framed, std::size_t size,
                                         int number) {
    if (!unframed || !framed || size < kItemBytes) return std::nullopt;
    // A letter cut at the edge may show more in one frame than the other.
    if (const auto name = ReadNameLabel(unframed, size, number, false); name && drawsAs(framed, number, *name, true))
        return name;
    if (const auto name = ReadNameLabel(framed, size, number, true); name && drawsAs(unframed, number, *name, false))
        return name;
    return std::nullopt;
}

}  // namespace loader::image
