/*
 * Supplies SQLite with Oracle's scalar functions and with SUM and AVG that add decimals.
 * registerFunctions binds each name to a callback; guarded() selects the connection's numeric
 * characters and turns exceptions into statement errors. The callbacks read their arguments
 * through textArg, numArg and dateArg, compute with the date and number helpers, and return null
 * where a text result is empty. Dates are doubles counting days from 1899-12-30, split by civil()
 * and rebuilt by dayNumber(). Fractional arithmetic works on 15 significant decimal digits, which
 * hides the binary error of a double.
 */
#include "platform/data/drivers/sqlite/OracleFunctions.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

namespace platform::data::sqlite::oracle {

namespace {

using sql::toUpper;

constexpr std::int64_t kEpochOffset = 25569;   // days from 1899-12-30 to 1970-01-01

// The powers of ten a double holds exactly.
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Powers below one are not exact in binary, so this table serves for comparisons in
// decimalExponent and not as a factor; scaling is done with kPow10.
constexpr double kNegPow10[23] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
                                  1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// floor(log10(a)) for a positive a, by the tables where they reach: faster than log10.
int decimalExponent(double a)
{
    // The limits at 1e22 and 1e-22 keep both searches inside their tables. 250 stops at k = 2,
    // because 250 < 1000; 0.05 is below 0.1 but not below 0.01, so it gives -2.
    if (a >= 1) {
        if (a >= 1e22) return int(std::floor(std::log10(a)));
        int k = 0;
        while (a >= kPow10[k + 1]) ++k;
        return k;
    }
    if (a < 1e-22) return int(std::floor(std::log10(a)));
    int k = 1;
    while (a < kNegPow10[k]) ++k;
    return -k;
}

// The numeric characters of the connection whose function runs now: a connection
// belongs to one thread, and every call goes through guarded(), which sets them.
const NumericCharacters kBrazil;
// Starts at the default set so that a helper called before guarded() has run on this thread still
// finds valid characters.
thread_local const NumericCharacters* tNls = &kBrazil;
const NumericCharacters& nls() { return *tNls; }

[[noreturn]] void oraError(int code, const std::string& text)
{
    DatabaseError::raise(code, QString::fromStdString(text));
}

// Days from 1970-01-01 in the Gregorian calendar, with a year 0 before year 1. The year is shifted
// to begin in March, which puts the leap day last and lets one formula give the day of the year.
// For 1970-01-01 the shifted year is 1969: era 4, year 369 of the era, day 306, so 4 * 146097 +
// 135080 - 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    // An era is 400 years, always 146097 days. The adjustment for negative years makes the
    // division round down, so yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, by the same March-based years. Day 0 becomes day 135080 of era 4,
// year 369 and day 306; mp is then 10, which stands for January, so one is added to the year and
// the result is 1970-01-01.
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Decimal digits of a non-negative number, to 15 significant digits.
struct Decimal {
    std::string intDigits;   // no leading zeros; empty for a zero integer part
    std::string frac;
};

// Splits a non-negative finite number into digit strings. A negative fracDigits keeps the digits
// that are needed and drops trailing zeros; otherwise frac gets exactly fracDigits digits, rounded
// half up on the decimal digits. 2.675 with two digits thus gives 2.68, although the double itself
// lies slightly below 2.675.
Decimal toDecimal(double a, int fracDigits)
{
    char buf[64];
    // Fourteen digits after the point plus the one before it make 15. 1234.5 is written as
    // 1.23450000000000e+03.
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    std::string_view s(buf, std::size_t(r.ptr - buf));
    const std::size_t e = s.find('e');
    std::string digits;
    digits += s[0];
    if (e > 2) digits.append(s.substr(2, e - 2));
    int exp = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    // point is the number of digits before the decimal point. 1234.5 has exponent 3 and point 4;
    // 0.05 has exponent -2 and point -1, which puts one zero in front of its digits.
    const int point = exp + 1;
    Decimal d;
    if (point <= 0) {
        d.frac = std::string(std::size_t(-point), '0') + digits;
    } else if (point >= int(digits.size())) {
        d.intDigits = digits + std::string(std::size_t(point) - digits.size(), '0');
    } else {
        d.intDigits = digits.substr(0, std::size_t(point));
        d.frac = digits.substr(std::size_t(point));
    }
    if (fracDigits >= 0) {
        if (int(d.frac.size()) > fracDigits) {
            const bool up = d.frac[std::size_t(fracDigits)] >= '5';
            d.frac.resize(std::size_t(fracDigits));
            if (up) {
                // The carry runs over both parts as one string, because it can cross the decimal
                // point. 9.995 with two digits gives "999", which turns to "000"; the inserted 1
                // makes "1000", and with intLen now 2 the result is 10 and 00.
                std::string all = d.intDigits + d.frac;
                std::size_t intLen = d.intDigits.size();
                int i = int(all.size()) - 1;
                while (i >= 0 && all[std::size_t(i)] == '9') all[std::size_t(i--)] = '0';
                if (i >= 0) {
                    ++all[std::size_t(i)];
                } else {
                    all.insert(all.begin(), '1');
                    ++intLen;
                }
                d.intDigits = all.substr(0, intLen);
                d.frac = all.substr(intLen);
            }
        } else {
            d.frac.append(std::size_t(fracDigits) - d.frac.size(), '0');
        }
    } else {
        while (!d.frac.empty() && d.frac.back() == '0') d.frac.pop_back();
    }
    // Rounding and digits below one can leave leading zeros. Callers test intDigits for being
    // empty to recognise a zero integer part, so they are removed here.
    const std::size_t nz = d.intDigits.find_first_not_of('0');
    d.intDigits = nz == std::string::npos ? std::string() : d.intDigits.substr(nz);
    return d;
}

// Goes back through text so that the result is the double nearest to the decimal, with a single
// rounding.
double fromDecimal(const Decimal& d, bool negative)
{
    std::string s = (d.intDigits.empty() ? std::string("0") : d.intDigits);
    if (!d.frac.empty()) s += "." + d.frac;
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return negative ? -v : v;
}

// ---- UTF-8 ----------------------------------------------------------------------

std::vector<std::size_t> charStarts(std::string_view s)
{
    // Gives the byte offset at which each UTF-8 character starts, then the total length. Character
    // i therefore spans starts[i] to starts[i + 1], and the number of characters is size() - 1. A
    // text of "a" and "ç" gives 0, 1, 3. Bytes of the form 10xxxxxx continue a character and are
    // skipped.
    std::vector<std::size_t> starts;
    starts.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

std::size_t charCount(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The pieces are views into s, so the string behind it must outlive them and stay unchanged;
// fnTrim also relies on their addresses to compute offsets.
std::vector<std::string_view> splitChars(std::string_view s)
{
    std::vector<std::string_view> out;
    auto st = charStarts(s);
    for (std::size_t i = 0; i + 1 < st.size(); ++i) out.push_back(s.substr(st[i], st[i + 1] - st[i]));
    return out;
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string upperText(std::string_view s)
{
    // Plain ASCII needs no conversion to QString and back; accented letters do, since toUpper
    // handles them by Unicode rules.
    if (isAscii(s)) return toUpper(s);
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUpper().toStdString();
}

std::string lowerText(std::string_view s)
{
    if (isAscii(s)) {
        std::string r(s);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return r;
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

// A word begins after anything that is neither letter nor digit, so SEGUNDA-FEIRA becomes
// Segunda-Feira.
std::string capitalized(std::string_view s)
{
    QString q = QString::fromUtf8(s.data(), qsizetype(s.size())).toLower();
    bool start = true;
    for (QChar& c : q) {
        if (c.isLetterOrNumber()) {
            if (start) c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    return q.toStdString();
}

// Code point 231, "ç", needs two bytes: its top bits give C3 and its low six bits give A7.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::uint32_t firstCodePoint(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.empty()) return 0;
    if (p[0] < 0x80) return p[0];
    int extra = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
    // The shifted mask drops the length marker of the first byte: 0x1F for two bytes, 0x0F for
    // three and 0x07 for four. The loop ends with the text, so a cut-off character is not read
    // past its end.
    std::uint32_t cp = p[0] & (0x3F >> extra);
    for (int i = 1; i <= extra && std::size_t(i) < s.size(); ++i) cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

// ---- names -------------------------------------------------------------------------

const char* const kMonthNames[12] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                                     "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const kMonthAbbr[12] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                    "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
// The English names are accepted when a date or weekday is read; formatDate writes the Portuguese
// ones.
const char* const kMonthNamesEn[12] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                       "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kMonthAbbrEn[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Index 0 is Sunday, the numbering of Civil::weekday. The four weekday tables must keep the same
// order, since weekdayByName returns the index found in whichever of them matches.
const char* const kDayNames[7] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                                  "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
const char* const kDayAbbr[7] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};
const char* const kDayNamesEn[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const char* const kDayAbbrEn[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Upper, Capitalized or lower, following how the format element was written.
std::string casedLike(std::string_view element, const char* upperName)
{
    // Just the first two characters decide: MONTH, Month and month give JANEIRO, Janeiro and
    // janeiro. For A.M. the second character is a point, so it takes the capitalized path, which
    // still yields A.M. because a letter after a point starts a new word.
    const bool firstUpper = !element.empty() && element[0] >= 'A' && element[0] <= 'Z';
    const bool secondUpper = element.size() > 1 && element[1] >= 'A' && element[1] <= 'Z';
    if (firstUpper && secondUpper) return upperName;
    if (firstUpper) return capitalized(upperName);
    return lowerText(upperName);
}

std::string padRight(std::string s, std::size_t width)
{
    // Counts characters and not bytes, so that MARÇO gets four spaces to reach nine columns
    // although it occupies six bytes.
    std::size_t n = charCount(s);
    if (n < width) s.append(width - n, ' ');
    return s;
}

std::string zeroPad(std::int64_t v, int width, bool fm)
{
    // The zeros go between the sign and the digits: -44 with width 4 gives -0044. With fm set no
    // zeros are added.
    std::string s = std::to_string(v < 0 ? -v : v);
    if (!fm && int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// Letters of s are folded to upper case, those of upperWord are not, so the word must be passed in
// capitals. Text that ends before the word does is no match.
bool startsWithCI(std::string_view s, std::size_t pos, std::string_view upperWord)
{
    if (pos + upperWord.size() > s.size()) return false;
    for (std::size_t i = 0; i < upperWord.size(); ++i) {
        char c = s[pos + i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != upperWord[i]) return false;
    }
    return true;
}

// The date format elements, longest first so that "MONTH" wins over "MON" and "MM".
const std::string_view kDateElements[] = {
    "SSSSS", "MONTH", "SYYYY", "RRRR", "YYYY", "HH24", "HH12", "A.M.", "P.M.", "YEAR",
    "MON", "DAY", "DDD", "YYY", "AM", "PM", "DD", "DY", "MM", "MI", "SS", "HH", "YY", "RR",
    "WW", "IW", "FM", "FX", "Q", "D", "J", "W", "Y"};

std::string_view matchElement(std::string_view mask, std::size_t pos)
{
    // The result is the table's capital spelling, not the text of the mask. Callers that need the
    // case as written cut it from the mask themselves. An empty result means the character is a
    // literal.
    for (std::string_view e : kDateElements)
        if (startsWithCI(mask, pos, e)) return e;
    return {};
}

int dayOfYear(const Civil& c) { return int(daysFromCivil(c.year, c.month, c.day) - daysFromCivil(c.year, 1, 1)) + 1; }

int isoWeek(const Civil& c)
{
    // ISO week: the week with the year's first Thursday is week 1.
    const int wd = (c.weekday + 6) % 7;  // 0 Monday
    // The Thursday of the same week decides which year the week belongs to. 2021-01-01 is a
    // Friday; its Thursday is 2020-12-31, day index 365 of 2020, and 365 / 7 + 1 gives week 53.
    const std::int64_t thursday = daysFromCivil(c.year, c.month, c.day) - wd + 3;
    int ty, tm, td;
    civilFromDays(thursday, ty, tm, td);
    return int((thursday - daysFromCivil(ty, 1, 1)) / 7) + 1;
}

// ---- SQLite glue ---------------------------------------------------------------------

bool isNullArg(sqlite3_value* v)
{
    // Empty text counts as null throughout these functions, as Oracle treats it.
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

bool isNumericArg(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

std::string_view rawText(sqlite3_value* v)
{
    // The text must be fetched before its byte count, because fetching may convert the value and
    // so change its length. The view points at memory SQLite owns and is to be used within the
    // current call.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, std::size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Text as Oracle converts it: numbers without trailing zeros. False for null.
bool textArg(sqlite3_value* v, std::string& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: out = std::to_string(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = numberText(sqlite3_value_double(v), nls().decimal); return true;
    case SQLITE_BLOB:
        out.assign(static_cast<const char*>(sqlite3_value_blob(v)), std::size_t(sqlite3_value_bytes(v)));
        return !out.empty();
    default: out.assign(rawText(v)); return !out.empty();
    }
}

// Returns false, leaving out as it was, for null and for empty text; callers answer that with a
// null result. Other text must be a number under the connection's decimal character, or the
// statement fails with ORA-01722.
bool numArg(sqlite3_value* v, double& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    default: {
        std::string_view t = rawText(v);
        if (t.empty()) return false;
        if (!parseNumber(t, nls().decimal, out)) oraError(1722, "invalid number");
        return true;
    }
    }
}

// A date argument: a day number, or a text holding an ISO date.
bool dateArg(sqlite3_value* v, double& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    default: {
        std::string_view t = rawText(v);
        if (t.empty()) return false;
        // ISO text is recognised without raising anything. Other text goes through parseDate
        // without a mask, which tries the day-first forms and throws if none fits.
        if (parseIsoDate(t, out)) return true;
        out = parseDate(t, {});
        return true;
    }
    }
}

void resultText(sqlite3_context* ctx, const std::string& s)
{
    // An empty result is returned as null. SQLITE_TRANSIENT makes SQLite copy the bytes at once,
    // which is needed because callers pass strings local to their own call.
    if (s.empty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context* ctx, std::string_view s)
{
    if (s.empty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// A C++ exception must not unwind through SQLite's C code, so it ends here and its message becomes
// the error of the statement. tNls is set at each call because one thread may work with several
// connections whose numeric characters differ; a registration without any uses kBrazil.
template <Fn F>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* own = static_cast<const NumericCharacters*>(sqlite3_user_data(ctx));
    tNls = own ? own : &kBrazil;
    try {
        F(ctx, argc, argv);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// ---- the functions ------------------------------------------------------------------

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // A number first: the second argument is converted to one, as Oracle types NVL by it.
    double ignored;
    // Called for its error alone: NVL(5, 'abc') fails with ORA-01722, while the converted number
    // is dropped and a[1] is still returned in its own type.
    if (isNumericArg(a[0]) && sqlite3_value_type(a[1]) == SQLITE_TEXT) numArg(a[1], ignored);
    sqlite3_result_value(ctx, isNullArg(a[0]) ? a[1] : a[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_value(ctx, isNullArg(a[0]) ? a[2] : a[1]);
}

// Returns -1, 0 or 1. The numeric way converts text operands and fails on text that is no number;
// the other way compares the UTF-8 bytes, so capitals sort before small letters. Callers have
// already ruled out nulls.
int compareValues(sqlite3_value* a, sqlite3_value* b, bool numeric)
{
    if (numeric) {
        double x = 0, y = 0;
        numArg(a, x);
        numArg(b, y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::string x, y;
    textArg(a, x);
    textArg(b, y);
    return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
}

// Two nulls match here, unlike with SQL's equals sign, and a null never matches a value. If either
// side is a number both are compared as numbers, and text that cannot be read as one simply does
// not match instead of raising an error.
bool decodeMatches(sqlite3_value* expr, sqlite3_value* search)
{
    const bool n1 = isNullArg(expr), n2 = isNullArg(search);
    if (n1 || n2) return n1 && n2;
    if (isNumericArg(expr) || isNumericArg(search)) {
        double x, y;
        if (isNumericArg(expr)) x = sqlite3_value_double(expr);
        else if (!parseNumber(rawText(expr), nls().decimal, x)) return false;
        if (isNumericArg(search)) y = sqlite3_value_double(search);
        else if (!parseNumber(rawText(search), nls().decimal, y)) return false;
        return x == y;
    }
    return rawText(expr) == rawText(search);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (argc < 3) oraError(938, "not enough arguments for function");
    // The arguments after the first are pairs of search and result, and the first match wins. An
    // even argument count leaves one over as the default: DECODE(x, 1, 'a', 'z') has four, so a[3]
    // is returned when x is not 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (decodeMatches(a[0], a[i])) {
            sqlite3_result_value(ctx, a[i + 1]);
            return;
        }
    }
    if (argc % 2 == 0) sqlite3_result_value(ctx, a[argc - 1]);
    else sqlite3_result_null(ctx);
}

// Sign is 1 for the greatest and -1 for the least, which reverses the comparison. A single null
// makes the result null. The type of the first argument decides how all are compared, and on a tie
// the earlier argument is kept.
template <int Sign>
void fnGreatestLeast(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    for (int i = 0; i < argc; ++i) {
        if (isNullArg(a[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    const bool numeric = isNumericArg(a[0]);
    int best = 0;
    for (int i = 1; i < argc; ++i)
        if (compareValues(a[i], a[best], numeric) * Sign > 0) best = i;
    sqlite3_result_value(ctx, a[best]);
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNullArg(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string mask;
    // Without a mask, or with an empty one, the value takes its plain text form, so a date held as
    // a day number comes out as that number.
    if (argc < 2 || !textArg(a[1], mask)) {
        std::string s;
        textArg(a[0], s);
        resultText(ctx, s);
        return;
    }
    double v;
    // The mask alone tells numbers from dates, because a date reaches this function as an ordinary
    // double.
    if (isNumberMask(mask)) {
        numArg(a[0], v);
        resultText(ctx, formatNumber(v, mask, nls()));
    } else {
        dateArg(a[0], v);
        resultText(ctx, formatDate(v, mask));
    }
}

// A numeric argument already is a day number and passes through. The function is registered as not
// deterministic, since a mask lacking the year or month takes them from now().
void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNullArg(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumericArg(a[0])) {
        sqlite3_result_double(ctx, sqlite3_value_double(a[0]));
        return;
    }
    std::string mask;
    if (argc > 1) textArg(a[1], mask);
    sqlite3_result_double(ctx, parseDate(rawText(a[0]), mask));
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNullArg(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumericArg(a[0])) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    std::string text(rawText(a[0]));
    std::string mask;
    char decimal = nls().decimal;
    if (argc > 1 && textArg(a[1], mask)) {
        // D and G are the session's marks; a mask written with '.' and ',' means those.
        mask = toUpper(mask);
        // The mask selects which marks the text uses. With '.' as group and ',' as decimal
        // character, '1.234,56' under '9G999D99' loses its point and parses as 1234.56; under
        // '9,999.99' the text has to be written '1,234.56'.
        const bool session = mask.find_first_of("DG") != std::string::npos;
        const char group = session ? nls().group : ',';
        decimal = session ? nls().decimal : '.';
        std::string norm;
        for (char c : text) {
            // A group mark after the decimal mark is refused, so '1.2,3' under '9,999.99' fails
            // rather than being read as 1.23.
            if (c == group && norm.find(decimal) != std::string::npos) oraError(1722, "invalid number");
            if (c != ' ' && c != '$' && c != group) norm += c;
        }
        text = norm;
    }
    double v;
    if (!parseNumber(text, decimal, v)) oraError(1722, "invalid number");
    sqlite3_result_double(ctx, v);
}

// Separates TRUNC(d, 'MM') from TRUNC(x, 2): text that does not parse as a number is a date unit.
// A text such as '2' therefore still counts as a number of digits.
bool isDateUnit(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    double ignored;
    return !parseNumber(rawText(v), nls().decimal, ignored);
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    double x;
    if (argc > 1 && isDateUnit(a[1])) {
        if (!dateArg(a[0], x)) return sqlite3_result_null(ctx);
        sqlite3_result_double(ctx, truncDate(x, rawText(a[1])));
        return;
    }
    // A date without a unit also comes this way. Its fraction is the time of day, so cutting
    // 45000.75 to 45000 leaves midnight of the same day.
    if (!numArg(a[0], x)) return sqlite3_result_null(ctx);
    double digits = 0;
    if (argc > 1 && !numArg(a[1], digits)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, truncNumber(x, int(digits)));
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    double x;
    if (argc > 1 && isDateUnit(a[1])) {
        if (!dateArg(a[0], x)) return sqlite3_result_null(ctx);
        sqlite3_result_double(ctx, roundDate(x, rawText(a[1])));
        return;
    }
    // For a date without a unit this rounds at noon: 45000.5 becomes 45001, the next day.
    if (!numArg(a[0], x)) return sqlite3_result_null(ctx);
    double digits = 0;
    if (argc > 1 && !numArg(a[1], digits)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, roundNumber(x, int(digits)));
}

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double d, n;
    if (!dateArg(a[0], d) || !numArg(a[1], n)) return sqlite3_result_null(ctx);
    // A fractional number of months is cut toward zero, so 1.9 adds one month.
    sqlite3_result_double(ctx, addMonths(d, int(std::trunc(n))));
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double d;
    if (!dateArg(a[0], d)) return sqlite3_result_null(ctx);
    Civil c = civil(d);
    // The time of day is added back, so the last day of the month keeps the hour of the argument.
    const double time = d - std::floor(d);
    sqlite3_result_double(ctx, dayNumber(c.year, c.month, daysInMonth(c.year, c.month)) + time);
}

void fnMonthsBetween(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double d1, d2;
    if (!dateArg(a[0], d1) || !dateArg(a[1], d2)) return sqlite3_result_null(ctx);
    Civil c1 = civil(d1), c2 = civil(d2);
    double months = (c1.year - c2.year) * 12.0 + (c1.month - c2.month);
    const bool last1 = c1.day == daysInMonth(c1.year, c1.month);
    const bool last2 = c2.day == daysInMonth(c2.year, c2.month);
    // Whole months result when the days agree or when both dates end their month: 31 March against
    // 28 February 2021 is exactly 1. Otherwise the rest is counted in a month of 31 days: 15 March
    // against 10 February is 1 + 5 / 31, and the times of day take part in it.
    if (c1.day != c2.day && !(last1 && last2)) {
        const double t1 = d1 - std::floor(d1), t2 = d2 - std::floor(d2);
        months += (c1.day - c2.day + t1 - t2) / 31.0;
    }
    sqlite3_result_double(ctx, months);
}

int weekdayByName(std::string_view name)
{
    // Returns 0 for Sunday to 6 for Saturday. Full names and abbreviations in both languages are
    // accepted in any case, and anything else raises ORA-01846.
    std::string up = upperText(name);
    for (int i = 0; i < 7; ++i) {
        if (up == kDayNames[i] || up == kDayAbbr[i] || up == kDayNamesEn[i] || up == kDayAbbrEn[i]) return i;
        // "SEGUNDA" for "SEGUNDA-FEIRA"
        std::string_view full = kDayNames[i];
        // The hyphen must follow directly, so a partial word such as SEGU is not accepted.
        if (full.size() > up.size() && full.substr(0, up.size()) == up && full[up.size()] == '-') return i;
    }
    oraError(1846, "not a valid day of the week");
}

void fnNextDay(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double d;
    std::string name;
    if (!dateArg(a[0], d) || !textArg(a[1], name)) return sqlite3_result_null(ctx);
    const int target = weekdayByName(name);
    const int wd = civil(d).weekday;
    // Adding 7 keeps the remainder from going negative: from Friday, 5, to Monday, 1, it is 3
    // days. The same weekday gives 0 and is moved a full week, since the result must be later than
    // the argument. The time of day is kept.
    int ahead = (target - wd + 7) % 7;
    if (ahead == 0) ahead = 7;
    sqlite3_result_double(ctx, d + ahead);
}

void fnExtract(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // The field name comes first and the date second, so EXTRACT(YEAR FROM d) corresponds to
    // ORA_EXTRACT('YEAR', d). An unknown field name raises an error.
    std::string part;
    double d;
    if (!textArg(a[0], part) || !dateArg(a[1], d)) return sqlite3_result_null(ctx);
    Civil c = civil(d);
    part = toUpper(part);
    std::int64_t r;
    if (part == "YEAR") r = c.year;
    else if (part == "MONTH") r = c.month;
    else if (part == "DAY") r = c.day;
    else if (part == "HOUR") r = c.hour;
    else if (part == "MINUTE") r = c.minute;
    else if (part == "SECOND") r = c.second;
    else oraError(907, "invalid EXTRACT field " + part);
    sqlite3_result_int64(ctx, r);
}

template <bool Left>
void fnPad(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    std::string s, pad = " ";
    double n;
    if (!textArg(a[0], s) || !numArg(a[1], n) || (argc > 2 && !textArg(a[2], pad)))
        return sqlite3_result_null(ctx);
    // The width counts characters. Zero or less gives null.
    const auto width = std::int64_t(std::trunc(n));
    if (width <= 0) return sqlite3_result_null(ctx);
    auto chars = splitChars(s);
    if (std::int64_t(chars.size()) >= width) {
        // Text already long enough is cut to its first width characters for LPAD as well as RPAD;
        // st[width] is the byte at which the first dropped character would start.
        auto st = charStarts(s);
        return resultText(ctx, std::string_view(s).substr(0, st[std::size_t(width)]));
    }
    auto padChars = splitChars(pad);
    std::string fill;
    // The pad is repeated from its beginning and stops mid-way if need be: LPAD('7', 5, 'ab')
    // gives abab7. An empty pad has returned null above, which keeps it away from the modulo.
    for (std::int64_t i = 0, need = width - std::int64_t(chars.size()); i < need; ++i)
        fill += padChars[std::size_t(i) % padChars.size()];
    resultText(ctx, Left ? fill + s : s + fill);
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    std::string s;
    double p, l = 0;
    if (!textArg(a[0], s) || !numArg(a[1], p)) return sqlite3_result_null(ctx);
    if (argc > 2 && !numArg(a[2], l)) return sqlite3_result_null(ctx);
    auto st = charStarts(s);
    const auto n = std::int64_t(st.size()) - 1;
    auto pos = std::int64_t(std::trunc(p));
    // Position 0 means 1, and a negative one counts from the end: SUBSTR('ABCDE', -2) has n = 5,
    // so pos becomes 4 and the result is DE. A position outside the text gives null.
    if (pos == 0) pos = 1;
    if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) return sqlite3_result_null(ctx);
    std::int64_t len = n - pos + 1;
    if (argc > 2) {
        len = std::min(len, std::int64_t(std::trunc(l)));
        if (len < 1) return sqlite3_result_null(ctx);
    }
    // st has one more entry than there are characters, so the end index is valid even when the
    // piece reaches the last character.
    const std::size_t b = st[std::size_t(pos - 1)], e = st[std::size_t(pos - 1 + len)];
    resultText(ctx, std::string_view(s).substr(b, e - b));
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    std::string s, sub;
    double p = 1, o = 1;
    if (!textArg(a[0], s) || !textArg(a[1], sub)) return sqlite3_result_null(ctx);
    if (argc > 2 && !numArg(a[2], p)) return sqlite3_result_null(ctx);
    if (argc > 3 && !numArg(a[3], o)) return sqlite3_result_null(ctx);
    const auto pos = std::int64_t(std::trunc(p));
    auto occurrence = std::int64_t(std::trunc(o));
    if (occurrence <= 0) oraError(1428, "argument '" + std::to_string(occurrence) + "' is out of range");
    auto st = charStarts(s);
    const auto n = std::int64_t(st.size()) - 1;
    // Turns a byte offset into a character position counted from 1. st is sorted, which allows the
    // binary search.
    auto toChar = [&](std::size_t byte) {
        return std::int64_t(std::lower_bound(st.begin(), st.end(), byte) - st.begin()) + 1;
    };
    std::string_view sv(s);
    if (pos == 0 || std::abs(pos) > n) return sqlite3_result_int64(ctx, 0);
    if (pos > 0) {
        std::size_t from = st[std::size_t(pos - 1)];
        while (true) {
            std::size_t f = sv.find(sub, from);
            if (f == std::string_view::npos) return sqlite3_result_int64(ctx, 0);
            if (--occurrence == 0) return sqlite3_result_int64(ctx, toChar(f));
            // The next search starts one character on, not after the match, so overlapping matches
            // count: INSTR('AAA', 'AA', 1, 2) is 2. The loop then steps over continuation bytes to
            // reach a character boundary.
            from = f + 1;
            while (from < s.size() && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) ++from;
        }
    }
    // A negative position searches backwards for matches that start at or before that character.
    // INSTR('ABCAB', 'AB', -1) begins at byte 4, finds the match at byte 3 and returns 4, still
    // counted from the left.
    std::size_t from = st[std::size_t(n + pos)];
    while (true) {
        std::size_t f = sv.rfind(sub, from);
        if (f == std::string_view::npos) return sqlite3_result_int64(ctx, 0);
        if (--occurrence == 0) return sqlite3_result_int64(ctx, toChar(f));
        // Subtracting one from 0 would wrap round to the largest size and start again from the end
        // of the text.
        if (f == 0) return sqlite3_result_int64(ctx, 0);
        from = f - 1;
    }
}

void fnLength(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string s;
    if (!textArg(a[0], s)) return sqlite3_result_null(ctx);
    // Counts characters, not bytes, and gives null for empty text because textArg has returned
    // false.
    sqlite3_result_int64(ctx, std::int64_t(charCount(s)));
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string s;
    if (!textArg(a[0], s)) return sqlite3_result_null(ctx);
    resultText(ctx, upperText(s));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string s;
    if (!textArg(a[0], s)) return sqlite3_result_null(ctx);
    resultText(ctx, lowerText(s));
}

void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string s;
    if (!textArg(a[0], s)) return sqlite3_result_null(ctx);
    resultText(ctx, capitalized(s));
}

// Mode: 1 leading, 2 trailing, 3 both.
template <int Mode>
void fnTrim(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    std::string s, set = " ";
    if (!textArg(a[0], s) || (argc > 1 && !textArg(a[1], set))) return sqlite3_result_null(ctx);
    auto chars = splitChars(s);
    auto setChars = splitChars(set);
    // The second argument is a set of characters, not a word: RTRIM('10.00', '0') removes both
    // zeros and leaves 10. with its point.
    auto inSet = [&](std::string_view c) { return std::find(setChars.begin(), setChars.end(), c) != setChars.end(); };
    std::size_t b = 0, e = chars.size();
    if (Mode & 1)
        while (b < e && inSet(chars[b])) ++b;
    if (Mode & 2)
        while (e > b && inSet(chars[e - 1])) --e;
    // If everything was trimmed the result is null; this test must also come before chars[b] is
    // used, which would then be out of range.
    if (b == e) return sqlite3_result_null(ctx);
    const std::size_t from = std::size_t(chars[b].data() - s.data());
    const std::size_t to = std::size_t(chars[e - 1].data() - s.data()) + chars[e - 1].size();
    resultText(ctx, std::string_view(s).substr(from, to - from));
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    std::string s, from, to;
    if (!textArg(a[0], s)) return sqlite3_result_null(ctx);
    // An empty search text returns the input unchanged. It must not reach the loop, where it would
    // match at the same place without end.
    if (!textArg(a[1], from)) return resultText(ctx, s);
    // A missing or null replacement leaves to empty, so the matches are deleted.
    if (argc > 2) textArg(a[2], to);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t f = s.find(from, pos);
        if (f == std::string::npos) break;
        out.append(s, pos, f - pos);
        out += to;
        // Searching goes on after the match in the source text, so inserted text is not itself
        // searched.
        pos = f + from.size();
    }
    out.append(s, pos, std::string::npos);
    resultText(ctx, out);
}

void fnTranslate(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string s, from, to;
    if (!textArg(a[0], s) || !textArg(a[1], from) || !textArg(a[2], to)) return sqlite3_result_null(ctx);
    auto f = splitChars(from), t = splitChars(to);
    std::string out;
    // Each character is replaced by the one at the same place in to, or dropped if to is too
    // short: TRANSLATE('A-1', '-1', 'x') gives Ax. Where from repeats a character, its first place
    // counts.
    for (std::string_view c : splitChars(s)) {
        auto it = std::find(f.begin(), f.end(), c);
        if (it == f.end()) out += c;
        else if (std::size_t(it - f.begin()) < t.size()) out += t[std::size_t(it - f.begin())];
    }
    resultText(ctx, out);
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double n;
    if (!numArg(a[0], n)) return sqlite3_result_null(ctx);
    std::string s;
    // The number is taken as a Unicode code point, so CHR(231) is "ç" in two bytes. ASCII reads
    // the first character back in the same way.
    appendUtf8(s, std::uint32_t(std::trunc(n)));
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

void fnAscii(sqlite3_context* ctx, int, sqlite3_value** a)
{
    std::string s;
    if (!textArg(a[0], s)) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, firstCodePoint(s));
}

void fnAbs(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_value_int64(a[0]);
        // The smallest 64-bit integer has no positive counterpart, so it goes on to the double
        // path; the other integers stay exact.
        if (v != INT64_MIN) return sqlite3_result_int64(ctx, v < 0 ? -v : v);
    }
    double x;
    if (!numArg(a[0], x)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::fabs(x));
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        const std::int64_t m = sqlite3_value_int64(a[0]), n = sqlite3_value_int64(a[1]);
        // A zero divisor returns the dividend, as Oracle's MOD does. -1 is handled apart because
        // dividing the smallest integer by it overflows. Otherwise the sign follows the dividend:
        // MOD(-7, 3) is -1.
        return sqlite3_result_int64(ctx, n == 0 || n == -1 ? (n == 0 ? m : 0) : m % n);
    }
    double m, n;
    if (!numArg(a[0], m) || !numArg(a[1], n)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, n == 0 ? m : std::fmod(m, n));
}

// a / b as the rewriter writes it: decimal, NULL when either side is, and ORA-01476 for a
// zero divisor, where SQLite's own division gives NULL.
void fnDiv(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double m, n;
    if (!numArg(a[0], m) || !numArg(a[1], n)) return sqlite3_result_null(ctx);
    if (n == 0) oraError(1476, "divisor is equal to zero");
    // 0.3 / 0.1 comes to 2.9999999999999996 in binary; decimal15 brings it back to 3.
    sqlite3_result_double(ctx, decimal15(m / n));
}

// a + b, a - b and a * b as the rewriter writes them. Integers stay exact integers;
// anything else is rounded to 15 significant digits, and a text operand is converted
// as Oracle converts it (ORA-01722 when it is not a number).
template <int Op>
void fnArith(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        const std::int64_t x = sqlite3_value_int64(a[0]), y = sqlite3_value_int64(a[1]);
        std::int64_t r;
        // Op is 0 for plus, 1 for minus and 2 for times. An integer result that does not fit 64
        // bits is not an error but is computed again as a double below.
        const bool overflow = Op == 0 ? __builtin_add_overflow(x, y, &r)
            : Op == 1                 ? __builtin_sub_overflow(x, y, &r)
                                      : __builtin_mul_overflow(x, y, &r);
        if (!overflow) return sqlite3_result_int64(ctx, r);
    }
    double x, y;
    if (!numArg(a[0], x) || !numArg(a[1], y)) return sqlite3_result_null(ctx);
    // Rounding after each operation removes the binary error before it can show or build up: 0.1 +
    // 0.2 gives 0.3, not 0.30000000000000004.
    sqlite3_result_double(ctx, decimal15(Op == 0 ? x + y : Op == 1 ? x - y : x * y));
}

// A value written to a NUMBER column: a text becomes the number it reads as under the
// session's numeric characters, or ORA-01722.
void fnToNumberColumn(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const int t = sqlite3_value_type(a[0]);
    // Numbers and nulls keep their type, so an integer stays an integer in the column.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || t == SQLITE_NULL) return sqlite3_result_value(ctx, a[0]);
    double v;
    if (t == SQLITE_BLOB || !numArg(a[0], v)) oraError(1722, "invalid number");
    sqlite3_result_double(ctx, v);
}

// A value written to a DATE column: a text is read as TO_DATE reads it without a mask.
void fnToDateColumn(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const int t = sqlite3_value_type(a[0]);
    // A number is taken as a day number already and is stored as it is; just text needs reading.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || t == SQLITE_NULL) return sqlite3_result_value(ctx, a[0]);
    double v;
    if (t == SQLITE_BLOB) oraError(932, "inconsistent datatypes: expected DATE got BLOB");
    if (!dateArg(a[0], v)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, v);
}

// ---- SUM and AVG ------------------------------------------------------------------------
// Oracle adds decimals exactly: ten thousand times 0.01 is 100. Each value is taken as the
// decimal of its 15 significant digits and added to a 128-bit integer of decimal units.

using Int128 = __int128;

// 10^36 is the largest power of ten below the sum's limit of 2^120, which is about 1.33 * 10^36. A
// larger shift could not keep even a 1 within the limit.
constexpr int kMaxShift = 36;

struct Powers {
    Int128 ten[kMaxShift + 1];
    Int128 limit[kMaxShift + 1];   // what may be scaled by ten[k] and stay below the sum's limit
};

const Powers& powers()
{
    // Built on first use and then shared by the sums; the language makes this initialisation run
    // once even if several threads arrive together.
    static const Powers p = [] {
        Powers r{};
        const Int128 limit = Int128(1) << 120;
        r.ten[0] = 1;
        for (int i = 1; i <= kMaxShift; ++i) r.ten[i] = r.ten[i - 1] * 10;
        for (int i = 0; i <= kMaxShift; ++i) r.limit[i] = limit / r.ten[i];
        return r;
    }();
    return p;
}

Int128 magnitude(Int128 v) { return v < 0 ? -v : v; }

// While exact is true, the sum is units * 10^exponent with units below kLimit in size. approx is
// kept alongside from the first value on, so that it can take over at any moment. Once exact or
// integers has turned false it stays so, even if the value that caused it leaves the window again.
struct DecimalSum {
    bool exact = true;      // else approx holds the sum
    bool integers = true;   // every value was an integer
    std::int64_t count = 0;
    Int128 units = 0;       // the sum is units * 10^exponent
    int exponent = 0;
    long double approx = 0;

    // The limit leaves spare bits in the 128: two amounts below 2^120 add up to less than 2^121,
    // so the sum can be formed first and checked afterwards.
    static constexpr Int128 kLimit = Int128(1) << 120;

    void add(Int128 m, int e)
    {
        if (!exact) return;
        // An empty or cancelled sum has no scale to respect and simply takes over that of the new
        // value, which avoids a needless shift.
        if (units == 0) {
            units = m;
            exponent = e;
            return;
        }
        const Powers& p = powers();
        // Both amounts are brought to the smaller exponent, because scaling up by ten loses
        // nothing. 1.5 as 15 * 10^-1 plus 0.25 as 25 * 10^-2 becomes 150 + 25 = 175 with exponent
        // -2.
        if (e < exponent) {
            const int k = exponent - e;
            // The size is tested before multiplying, as an overflow of a signed integer could not
            // be detected afterwards. When the shift does not fit, the sum continues in approx.
            if (k > kMaxShift || magnitude(units) >= p.limit[k]) {
                exact = false;
                return;
            }
            units *= p.ten[k];
            exponent = e;
        } else if (e > exponent) {
            const int k = e - exponent;
            if (k > kMaxShift || magnitude(m) >= p.limit[k]) {
                exact = false;
                return;
            }
            m *= p.ten[k];
        }
        units += m;
        if (magnitude(units) >= kLimit) exact = false;
    }

    // sign is 1 for a value entering the sum and -1 for one leaving a moving window. The count
    // follows the sign, so AVG divides by the values now in the window.
    void step(sqlite3_value* v, int sign)
    {
        if (sqlite3_value_type(v) == SQLITE_INTEGER) {
            const std::int64_t i = sqlite3_value_int64(v);
            approx += sign * static_cast<long double>(i);
            count += sign;
            add(sign * Int128(i), 0);
            return;
        }
        double x;
        // Empty text counts as null and does not take part, neither in the sum nor in the count.
        if (!numArg(v, x)) return;
        integers = false;
        approx += sign * static_cast<long double>(x);
        count += sign;
        // A zero has been counted for AVG but adds nothing, and decimalExponent needs a positive
        // number.
        if (x == 0) return;
        if (!std::isfinite(x)) {
            exact = false;
            return;
        }
        // The 15 significant digits of x as m * 10^e.
        const double ax = std::fabs(x);
        std::int64_t m = 0;
        int e = 0;
        // For 12.5 the exponent is 1, so keep is 13, m is 125000000000000 and e is -13.
        const int keep = 14 - decimalExponent(ax);   // digits after the point
        if (keep >= 0 && keep <= 22) {
            m = std::llround(ax * kPow10[keep]);
            e = -keep;
        } else {
            // Outside the range of kPow10 the digits are taken from the printed form. 1e20 prints
            // as 1.00000000000000e+20, so m collects 100000000000000 and e is 20 - 14 = 6. The
            // point is passed over by the loop.
            char buf[40];
            const int n = std::snprintf(buf, sizeof buf, "%.14e", ax);
            for (int i = 0; i < n; ++i) {
                if (buf[i] >= '0' && buf[i] <= '9') {
                    m = m * 10 + (buf[i] - '0');
                } else if (buf[i] == 'e') {
                    e = std::atoi(buf + i + 1) - 14;
                    break;
                }
            }
        }
        add((x < 0 ? -sign : sign) * Int128(m), e);
    }

    double value() const
    {
        if (!exact) return double(approx);
        Int128 mag = magnitude(units);
        char digits[48];
        // The digits come out lowest first and are reversed below. The do loop runs once even for
        // zero, so there is always a digit.
        int n = 0;
        do {
            digits[n++] = char('0' + int(mag % 10));
            mag /= 10;
        } while (mag != 0);
        std::string s = units < 0 ? "-" : "";
        for (int i = n - 1; i >= 0; --i) s += digits[i];
        // Units 175 with exponent -2 give the text 175e-2. Converting it rounds just once, and as
        // it holds no decimal point the locale cannot affect it.
        s += "e" + std::to_string(exponent);
        return std::strtod(s.c_str(), nullptr);
    }

    // The sum as an exact 64-bit integer, when it is one.
    bool integer(std::int64_t& out) const
    {
        // False sends the caller to value() instead. A sum of integers is returned as an integer
        // as long as it fits 64 bits; one fractional value makes the result a double even if the
        // total is whole.
        if (!exact || !integers || exponent < 0 || exponent > 18) return false;
        const Int128 v = units * powers().ten[exponent];
        if (magnitude(v) > Int128(INT64_MAX)) return false;
        out = std::int64_t(v);
        return true;
    }
};

// SQLite's aggregate context is zeroed memory aligned for 8 bytes only: it holds a
// pointer to the sum, which the final call frees.
DecimalSum* sumState(sqlite3_context* ctx, bool create)
{
    // With create false and no earlier step, SQLite returns a null pointer, which is how a sum
    // over no values is recognised.
    auto** p = static_cast<DecimalSum**>(sqlite3_aggregate_context(ctx, create ? int(sizeof(DecimalSum*)) : 0));
    if (!p) return nullptr;
    if (!*p && create) *p = new DecimalSum();
    return *p;
}

template <int Sign>
void sumStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // Nulls are left out before any state is made, so a group of nulls alone has no DecimalSum and
    // yields null.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return;
    if (DecimalSum* s = sumState(ctx, true)) s->step(a[0], Sign);
    else sqlite3_result_error_nomem(ctx);
}

template <bool Average>
void sumValue(sqlite3_context* ctx)
{
    // Reads the state without changing or freeing it, because a window asks for the current value
    // again and again while steps and inverse steps go on. sumFinal is the one that ends it.
    DecimalSum* s = sumState(ctx, false);
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    std::int64_t i;
    if (!Average && s->integer(i)) return sqlite3_result_int64(ctx, i);
    const double v = s->value();
    // The quotient of an average is rounded to 15 digits like other divisions; a sum is returned
    // as value() gives it.
    sqlite3_result_double(ctx, Average ? decimal15(v / double(s->count)) : v);
}

template <bool Average>
void sumFinal(sqlite3_context* ctx)
{
    // The result has to be taken before the state is deleted. SQLite releases its own context
    // memory but knows nothing of the object behind the pointer.
    sumValue<Average>(ctx);
    if (auto** p = static_cast<DecimalSum**>(sqlite3_aggregate_context(ctx, 0))) {
        delete *p;
        *p = nullptr;
    }
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double x;
    if (!numArg(a[0], x)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::floor(x));
}

void fnCeil(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double x;
    if (!numArg(a[0], x)) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::ceil(x));
}

void fnSign(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double x;
    if (!numArg(a[0], x)) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, x > 0 ? 1 : x < 0 ? -1 : 0);
}

void fnBitand(sqlite3_context* ctx, int, sqlite3_value** a)
{
    double x, y;
    if (!numArg(a[0], x) || !numArg(a[1], y)) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, std::int64_t(x) & std::int64_t(y));
}

// || as Oracle has it: null operands count as empty text, an empty result is null.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    std::string out, part;
    for (int i = 0; i < argc; ++i)
        if (textArg(a[i], part)) out += part;
    resultText(ctx, out);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, now()); }

// The session's time zone as Oracle gives it for a fixed offset: "-03:00".
void fnSessionTimeZone(sqlite3_context* ctx, int, sqlite3_value**)
{
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    // tm_gmtoff holds seconds east of UTC. The sign is split off so that it is printed once:
    // -12600 seconds are -210 minutes, and 210 gives -03:30.
    const long minutos = lt.tm_gmtoff / 60;
    const long a = minutos < 0 ? -minutos : minutos;
    char texto[8];
    std::snprintf(texto, sizeof texto, "%c%02ld:%02ld", minutos < 0 ? '-' : '+', a / 60, a % 60);
    sqlite3_result_text(ctx, texto, -1, SQLITE_TRANSIENT);
}

// args is the exact argument count a call must have, or -1 for any count. deterministic tells
// SQLite that equal arguments give equal results, which lets it reuse a result.
struct Registration {
    const char* name;
    int args;
    Fn fn;
    bool deterministic = true;
};

}  // namespace

// ---- dates ------------------------------------------------------------------------------

double dayNumber(int year, int month, int day, int hour, int minute, int second)
{
    // Day 0 is 1899-12-30, so 1970-01-01 is 25569 and its noon 25569.5. The arguments are not
    // checked; callers validate them first or take them from civil().
    return double(daysFromCivil(year, month, day) + kEpochOffset) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

Civil civil(double days)
{
    // Oracle's dates run from 4712 BC to 9999 AD; beyond them the day and month names
    // would be looked up out of range.
    static const double first = dayNumber(-4712, 1, 1), last = dayNumber(10000, 1, 1);
    // Written as a negation so that a NaN, for which every comparison is false, is refused too.
    if (!(days >= first && days < last))
        oraError(1841, "(full) year must be between -4713 and +9999, and not be 0");
    double whole = std::floor(days);
    // Rounds to the nearest second, since most times of day have no exact binary fraction.
    // 0.999999 of a day is 86399.91 seconds and rounds to 86400, which the next step turns into
    // midnight of the following day.
    auto secs = std::int64_t(std::llround((days - whole) * 86400.0));
    if (secs >= 86400) {
        whole += 1;
        secs -= 86400;
    }
    const std::int64_t z = std::int64_t(whole) - kEpochOffset;
    Civil c;
    civilFromDays(z, c.year, c.month, c.day);
    c.hour = int(secs / 3600);
    c.minute = int(secs / 60 % 60);
    c.second = int(secs % 60);
    // 1970-01-01, z = 0, was a Thursday, hence the 4 with Sunday as 0. Adding 7 makes the
    // remainder positive for earlier dates: z = -1 gives 10 % 7 = 3, Wednesday.
    c.weekday = int(((z % 7) + 7 + 4) % 7);
    return c;
}

namespace {

double relogioDaMaquina(std::int64_t deslocamento)
{
    // The shift in seconds is applied before the conversion to local time, so that it carries
    // correctly over midnight, month ends and clock changes. tm counts years from 1900 and months
    // from 0.
    std::time_t t = std::time(nullptr) + deslocamento;
    std::tm lt{};
    localtime_r(&t, &lt);
    return dayNumber(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

// The setting of the server's clock: the environment first, else the settings file's key.
std::string ajusteRelogio()
{
    // Read at each call, so a change of the variable takes effect at once, unlike the settings
    // file below.
    if (const char* v = std::getenv("NORVA_RELOGIO_SERVIDOR")) return v;
    // The file is read once: it names how the database's server keeps time, which does not
    // change while the program runs.
    static const std::string doArquivo = [] {
        QString arquivo = qEnvironmentVariable("NORVA_SETTINGS_FILE");
        // The program's directory is known only once the application object exists. Because the
        // result is kept, the first call decides it for the rest of the run.
        if (arquivo.isEmpty() && QCoreApplication::instance())
            arquivo = QCoreApplication::applicationDirPath() + QStringLiteral("/norva.ini");
        if (arquivo.isEmpty()) return std::string();
        return QSettings(arquivo, QSettings::IniFormat).value(QStringLiteral("Servidor/Relogio")).toString().toStdString();
    }();
    return doArquivo;
}

}  // namespace

// SQLite has no server of its own: its SYSDATE is this machine's clock unless the setting of
// the server's clock says otherwise (NORVA_RELOGIO_SERVIDOR, else Servidor/Relogio of the
// settings file): a fixed "yyyy-mm-dd[ hh:mi[:ss]]", or "+N" / "-N" seconds from this
// machine's clock. A setting that is neither is refused, never taken for the machine's clock.
double now()
{
    std::string t = ajusteRelogio();
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.pop_back();
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.erase(t.begin());
    if (t.empty()) return relogioDaMaquina(0);
    if (t.front() == '+' || t.front() == '-') {
        std::int64_t segundos = 0;
        const char* fim = t.data() + t.size();
        const auto r = std::from_chars(t.data() + 1, fim, segundos);
        // The digits must reach the end of the text, so "+30s" is not accepted and falls through
        // to the error at the end.
        if (r.ec == std::errc() && r.ptr == fim && t.size() > 1) return relogioDaMaquina(t.front() == '-' ? -segundos : segundos);
    } else {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, lido = 0;
        // Each %n records how much was read once a complete form has been reached. "2024-05-10
        // 08:30" gives n = 5 and lido = 16, its full length. "2024-05-10 08" gives n = 4, and a
        // trailing colon leaves lido one short, so both are refused.
        const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d%n %2d:%2d%n:%2d%n", &y, &mo, &d, &lido, &h, &mi, &lido, &se, &lido);
        const bool forma = (n == 3 || n == 5 || n == 6) && lido == int(t.size());
        if (forma && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h < 24 && mi < 60 && se < 60 && y >= 1)
            return dayNumber(y, mo, d, h, mi, se);
    }
    oraError(1861, "The server clock setting NORVA_RELOGIO_SERVIDOR / Servidor/Relogio is neither a date "
                   "(yyyy-mm-dd[ hh:mi[:ss]]) nor a signed number of seconds: " + t);
}

int daysInMonth(int year, int month)
{
    // The table holds common years; the test below adds 29 February. month counts from 1.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[(month - 1) % 12];
}

double addMonths(double days, int months)
{
    const double time = days - std::floor(days);
    Civil c = civil(std::floor(days));
    // The last day of a month maps to the last day of the target month: 28 February 2023 plus one
    // month is 31 March. Other days are only cut to fit, so 30 January plus one month ends on the
    // last day of February.
    const bool lastDay = c.day == daysInMonth(c.year, c.month);
    // Months are counted from year 0 so that plain addition crosses year ends. For a negative
    // total the division is adjusted to round down: -1 gives year -1 and month 12.
    const std::int64_t total = std::int64_t(c.year) * 12 + (c.month - 1) + months;
    const int y = int(total >= 0 ? total / 12 : (total - 11) / 12);
    const int m = int(total - std::int64_t(y) * 12) + 1;
    const int dim = daysInMonth(y, m);
    const int d = lastDay ? dim : std::min(c.day, dim);
    return dayNumber(y, m, d) + time;
}

double truncDate(double days, std::string_view unit)
{
    const std::string u = toUpper(unit);
    // Splitting the date first means that a day outside Oracle's range is refused whatever the
    // unit.
    Civil c = civil(days);
    // The small addition lets a value that arithmetic left just under midnight count as the new
    // day.
    if (u.empty() || u == "DD" || u == "DDD" || u == "J") return std::floor(days + 1e-9);
    if (u == "MM" || u == "MON" || u == "MONTH" || u == "RM") return dayNumber(c.year, c.month, 1);
    if (u == "YYYY" || u == "SYYYY" || u == "YYY" || u == "YY" || u == "Y" || u == "YEAR" || u == "RRRR" || u == "RR")
        return dayNumber(c.year, 1, 1);
    // Integer division finds the first month of the quarter: August gives 7 / 3 * 3 + 1 = 7.
    if (u == "Q") return dayNumber(c.year, (c.month - 1) / 3 * 3 + 1, 1);
    if (u == "HH" || u == "HH24" || u == "HH12") return dayNumber(c.year, c.month, c.day, c.hour);
    if (u == "MI") return dayNumber(c.year, c.month, c.day, c.hour, c.minute);
    // D goes back to Sunday, whose number is 0, while IW below goes back to Monday; a Sunday is
    // then 6 days into its week.
    if (u == "D" || u == "DY" || u == "DAY") return dayNumber(c.year, c.month, c.day) - c.weekday;
    if (u == "IW") return dayNumber(c.year, c.month, c.day) - (c.weekday + 6) % 7;
    oraError(1821, "date format not recognized");
}

double roundDate(double days, std::string_view unit)
{
    const std::string u = toUpper(unit);
    Civil c = civil(days);
    if (u.empty() || u == "DD" || u == "DDD" || u == "J") return std::floor(days + 0.5);
    // The 16th is the first day that rounds up to the next month. addMonths carries December into
    // January of the next year.
    if (u == "MM" || u == "MON" || u == "MONTH" || u == "RM")
        return c.day >= 16 ? addMonths(dayNumber(c.year, c.month, 1), 1) : dayNumber(c.year, c.month, 1);
    if (u == "YYYY" || u == "SYYYY" || u == "YYY" || u == "YY" || u == "Y" || u == "YEAR" || u == "RRRR" || u == "RR")
        return dayNumber(c.month >= 7 ? c.year + 1 : c.year, 1, 1);
    if (u == "HH" || u == "HH24" || u == "HH12")
        return std::floor(days * 24 + 0.5 + 1e-9) / 24;
    // Rounds the count of minutes since day 0. The tiny extra makes half a minute that is stored
    // slightly low still round up.
    if (u == "MI") return std::floor(days * 1440 + 0.5 + 1e-9) / 1440;
    return truncDate(days, unit);
}

// Rounds half away from zero on the decimal digits, so ROUND(1.005, 2) is 1.01 although the stored
// double lies below 1.005.
double roundNumber(double v, int digits)
{
    if (!std::isfinite(v)) return v;
    if (digits < 0) {
        // Negative digits round before the point: ROUND(1250, -2) turns 12.5 into 13 and scales
        // back to 1300.
        const double scale = std::pow(10.0, -digits);
        return fromDecimal(toDecimal(std::fabs(v) / scale, 0), v < 0) * scale;
    }
    // The cap of 30 places bounds the zeros toDecimal would otherwise append for a huge argument.
    return fromDecimal(toDecimal(std::fabs(v), std::min(digits, 30)), v < 0);
}

double truncNumber(double v, int digits)
{
    if (!std::isfinite(v)) return v;
    // Cutting starts from 15 significant digits: 0.29 * 100 is 28.999999999999996 in binary but is
    // seen as 29 here, so TRUNC gives 29. The sign is put back at the end, which cuts toward zero.
    Decimal d = toDecimal(std::fabs(v), -1);
    if (digits >= 0) {
        if (int(d.frac.size()) > digits) d.frac.resize(std::size_t(digits));
    } else {
        d.frac.clear();
        // Digits left of the point are replaced by zeros: TRUNC(1987, -2) is 1900. If the cut
        // covers the whole integer part the result is 0.
        const std::size_t cut = std::size_t(-digits);
        if (d.intDigits.size() <= cut) d.intDigits.clear();
        else std::fill(d.intDigits.end() - std::ptrdiff_t(cut), d.intDigits.end(), '0');
    }
    return fromDecimal(d, v < 0);
}

// ---- numbers ----------------------------------------------------------------------------

std::string numberText(double v, char decimal)
{
    if (std::isnan(v)) return "Nan";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    Decimal d = toDecimal(std::fabs(v), -1);
    // Zero has no digits in either part and is written here. Other numbers below one get no zero
    // before the mark, as in Oracle: 0.5 is ",5" when the decimal character is a comma.
    if (d.intDigits.empty() && d.frac.empty()) return "0";
    std::string s = v < 0 ? "-" : "";
    s += d.intDigits;
    if (!d.frac.empty()) s += decimal + d.frac;
    return s;
}

// Accepts one decimal mark and no group marks: with ',' as decimal character "1,5" is 1.5 and
// "1.5" is refused. On false, out may already have been written to, so callers must not use it.
bool parseNumber(std::string_view text, char decimal, double& out)
{
    std::size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return false;
    std::size_t e = text.find_last_not_of(" \t\r\n");
    std::string norm;
    bool point = false;
    for (char c : text.substr(b, e - b + 1)) {
        if (c == decimal) {
            if (point) return false;
            point = true;
            norm += '.';
        } else if (c == '.' || c == ',') {
            return false;   // a mark that is not the session's decimal
        } else {
            norm += c;
        }
    }
    const char* first = norm.data();
    // from_chars takes a minus sign but no plus sign.
    if (!norm.empty() && norm[0] == '+') ++first;
    auto r = std::from_chars(first, norm.data() + norm.size(), out);
    // The whole text must have been read, so "12abc" fails, and the words for infinity and NaN
    // that from_chars accepts are refused.
    return r.ec == std::errc() && r.ptr == norm.data() + norm.size() && std::isfinite(out);
}

double decimal15(double v)
{
    if (v == std::floor(v) || !std::isfinite(v)) return v;
    const double a = std::fabs(v);
    const int keep = 14 - decimalExponent(a);   // digits after the point
    // From 1e14 up there are no digits after the point left to round at 15 digits, so the value
    // stays as it is.
    if (keep <= 0) return v;
    if (keep <= 22) {
        // Both exact in binary, so the quotient is the double nearest the decimal.
        return std::round(v * kPow10[keep]) / kPow10[keep];
    }
    // Numbers below 1e-8 would need a power of ten that is not exact, so they are rounded by
    // printing 15 digits and reading them back.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    return std::strtod(buf, nullptr);
}

bool isNumberMask(std::string_view mask)
{
    // Date masks hold neither 9 nor 0 outside quotes; HH24 has other digits. A quoted 9 is literal
    // text and does not count.
    bool quoted = false;
    for (char c : mask) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '9' || c == '0')) return true;
    }
    return false;
}

// Works in steps: strip FM and the prefixes, split the mask into integer and fraction slots, read
// the sign style at its end, round the value to the fraction slots, then fill the slots from the
// left. Without FM the result has a fixed width, the mask plus one place for the sign, so columns
// line up.
std::string formatNumber(double v, std::string_view maskText, const NumericCharacters& nls)
{
    std::string m = toUpper(maskText);
    bool fm = false;
    while (m.size() >= 2 && m.compare(0, 2, "FM") == 0) {
        fm = true;
        m.erase(0, 2);
    }
    std::string currency;
    bool leadingS = false, trailingS = false, trailingMI = false, pr = false, blankZero = false;
    std::size_t i = 0;
    for (; i < m.size(); ++i) {
        if (m[i] == '$') currency = "$";
        else if (m[i] == 'L') currency = "R$";
        else if (m[i] == 'S') leadingS = true;
        else if (m[i] == 'B') blankZero = true;
        else break;
    }
    std::string intMask, fracMask;
    char decimalChar = 0;
    for (; i < m.size(); ++i) {
        const char c = m[i];
        if (c == '9' || c == '0' || ((c == 'G' || c == ',') && !decimalChar)) {
            (decimalChar ? fracMask : intMask) += c;
        } else if ((c == 'D' || c == '.') && !decimalChar) {
            decimalChar = c;
        } else if (c == '$' || c == 'L') {
            currency = c == '$' ? "$" : "R$";
        } else {
            break;
        }
    }
    // What follows the slots has to be exactly one sign style; anything else makes the mask
    // invalid.
    std::string_view rest = std::string_view(m).substr(i);
    if (rest == "MI") trailingMI = true;
    else if (rest == "S") trailingS = true;
    else if (rest == "PR") pr = true;
    else if (!rest.empty()) oraError(1481, "invalid number format model");

    const int fracSlots = int(fracMask.size());
    const int intSlots = int(std::count_if(intMask.begin(), intMask.end(), [](char c) { return c == '9' || c == '0'; }));
    const std::size_t maskWidth = intMask.size() + (decimalChar ? 1 : 0) + fracMask.size() + currency.size();
    if (!std::isfinite(v)) return std::string(maskWidth + 1, '#');

    // Rounding comes first, because it can add an integer digit: 9.99 under '9D9' becomes 10.0,
    // which no longer fits and prints as number signs.
    Decimal dec = toDecimal(std::fabs(v), fracSlots);
    const bool zero = dec.intDigits.empty() && dec.frac.find_first_not_of('0') == std::string::npos;
    // A value that rounds to zero loses its minus sign, so -0.001 under '0.00' shows as a plain
    // zero.
    const bool negative = v < 0 && !zero;
    if (blankZero && zero) return fm ? std::string() : std::string(maskWidth + 1, ' ');
    std::string intDigits = dec.intDigits;
    // With fraction slots a zero integer part stays empty unless the mask has a 0 slot, so 0.5
    // under '999D99' starts with the decimal mark.
    if (intDigits.empty() && fracSlots == 0) intDigits = "0";
    // Too many integer digits give number signs over the full width instead of a shortened number:
    // 12345 under '999' is ####.
    if (int(intDigits.size()) > intSlots) return std::string(maskWidth + 1, '#');

    int zeroSlots = 0;
    {
        int slot = 0;
        for (char c : intMask) {
            // The first 0 in the mask forces digits from its place to the point. '9099' has four
            // slots and its 0 in the second, so three digits are printed and 7 becomes 007.
            if (c == '0' && zeroSlots == 0) zeroSlots = intSlots - slot;
            if (c == '9' || c == '0') ++slot;
        }
    }
    const int printed = std::max(int(intDigits.size()), zeroSlots);
    const std::string digits = std::string(std::size_t(printed) - intDigits.size(), '0') + intDigits;
    std::string body;
    int slot = 0, used = 0;
    std::size_t lead = 0;
    for (char c : intMask) {
        if (c == '9' || c == '0') {
            // Slots without a digit, and separators before the first digit, are only counted in
            // lead. The spaces go in at the very end, so the sign and currency stand directly
            // before the digits. With '.' and ',' as marks, 1234.5 under '999G990D00' becomes
            // 1.234,50 with lead 2, and three spaces in front once the sign's place is added.
            if (intSlots - slot <= printed) body += digits[std::size_t(used++)];
            else ++lead;
            ++slot;
        } else if (used > 0) {
            body += c == 'G' ? nls.group : ',';
        } else {
            ++lead;
        }
    }
    std::string frac = dec.frac;
    // FM drops trailing zeros, but just those under a 9 slot; a 0 slot keeps its digit. frac has
    // exactly one digit per slot of fracMask, so both can be read with the same index.
    if (fm) {
        std::size_t keep = frac.size();
        while (keep > 0 && fracMask[keep - 1] == '9' && frac[keep - 1] == '0') --keep;
        frac.resize(keep);
    }
    if (decimalChar) body += (decimalChar == 'D' ? nls.decimal : '.') + frac;
    body.insert(0, currency);

    std::string out;
    if (leadingS) out = (negative ? "-" : "+") + body;
    else if (trailingS) out = body + (negative ? "-" : "+");
    else if (trailingMI) out = body + (negative ? "-" : fm ? "" : " ");
    else if (pr) out = negative ? "<" + body + ">" : (fm ? body : " " + body + " ");
    else out = (negative ? "-" : fm ? "" : " ") + body;
    if (!fm) out.insert(0, lead, ' ');
    return out;
}

// ---- date text ----------------------------------------------------------------------------

std::string formatDate(double days, std::string_view mask)
{
    const Civil c = civil(days);
    std::string out;
    bool fm = false;
    for (std::size_t i = 0; i < mask.size();) {
        // Quoted text is copied without its quotes, and a quote that is never closed runs to the
        // end of the mask.
        if (mask[i] == '"') {
            std::size_t e = mask.find('"', i + 1);
            if (e == std::string_view::npos) e = mask.size();
            out.append(mask.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        std::string_view el = matchElement(mask, i);
        // Characters that begin no element, such as slashes, colons and spaces, are copied as they
        // stand.
        if (el.empty()) {
            out += mask[i++];
            continue;
        }
        // el is the table's capital form; the same piece of the mask as written decides the case
        // of names and of AM or PM.
        const std::string_view written = mask.substr(i, el.size());
        i += el.size();
        // Midnight and noon both show as 12, and 13 shows as 1.
        const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
        // FM works as a switch: a second one turns the padding back on for the elements after it.
        if (el == "FM") fm = !fm;
        else if (el == "FX") {}
        else if (el == "YYYY" || el == "RRRR" || el == "SYYYY") out += zeroPad(c.year, 4, fm);
        else if (el == "YYY") out += zeroPad(c.year % 1000, 3, fm);
        else if (el == "YY" || el == "RR") out += zeroPad(c.year % 100, 2, fm);
        else if (el == "Y") out += std::to_string(c.year % 10);
        else if (el == "YEAR") out += zeroPad(c.year, 4, true);
        else if (el == "MM") out += zeroPad(c.month, 2, fm);
        else if (el == "MON") out += casedLike(written, kMonthAbbr[c.month - 1]);
        else if (el == "MONTH") {
            std::string name = casedLike(written, kMonthNames[c.month - 1]);
            // Names are padded to the longest one, nine characters for FEVEREIRO and below 13 for
            // SEGUNDA-FEIRA, so that text after them keeps its column.
            out += fm ? name : padRight(name, 9);
        } else if (el == "DD") out += zeroPad(c.day, 2, fm);
        else if (el == "DDD") out += zeroPad(dayOfYear(c), 3, fm);
        else if (el == "D") out += std::to_string(c.weekday + 1);
        else if (el == "DY") out += casedLike(written, kDayAbbr[c.weekday]);
        else if (el == "DAY") {
            std::string name = casedLike(written, kDayNames[c.weekday]);
            out += fm ? name : padRight(name, 13);
        } else if (el == "HH24") out += zeroPad(c.hour, 2, fm);
        else if (el == "HH" || el == "HH12") out += zeroPad(hour12, 2, fm);
        else if (el == "MI") out += zeroPad(c.minute, 2, fm);
        else if (el == "SS") out += zeroPad(c.second, 2, fm);
        else if (el == "SSSSS") out += zeroPad(c.hour * 3600 + c.minute * 60 + c.second, 5, fm);
        else if (el == "AM" || el == "PM") out += casedLike(written, c.hour < 12 ? "AM" : "PM");
        else if (el == "A.M." || el == "P.M.") out += casedLike(written, c.hour < 12 ? "A.M." : "P.M.");
        else if (el == "Q") out += std::to_string((c.month - 1) / 3 + 1);
        else if (el == "J") out += std::to_string(std::int64_t(std::floor(days)) + 2415019);
        else if (el == "WW") out += zeroPad((dayOfYear(c) - 1) / 7 + 1, 2, fm);
        else if (el == "IW") out += zeroPad(isoWeek(c), 2, fm);
        else if (el == "W") out += std::to_string((c.day - 1) / 7 + 1);
    }
    return out;
}

namespace {

// Walks mask and text together, with p as the place in the text that the local helpers share and
// advance. Fields are collected first and checked at the end, because AM or PM, J and DDD can
// change what the others mean. Text that does not fit raises the Oracle error for its cause.
double parseDateWith(std::string_view text, std::string_view mask)
{
    const Civil today = civil(now());
    // What the mask does not give defaults to the current year and month, the first day and
    // midnight.
    int year = today.year, month = today.month, day = 1, hour = 0, minute = 0, second = 0;
    // -1 marks these fields as not given; julian below uses it in the same way.
    int meridian = -1, dayOfYearValue = -1;
    bool hour12 = false;
    std::int64_t julian = -1;
    std::size_t p = 0;
    auto skipSpaces = [&] {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    };
    // Reads up to maxDigits digits but is content with fewer, so "5/3/2024" fits DD/MM/YYYY. A
    // minus sign is accepted just for fields of four digits or more; in shorter ones it would be a
    // separator.
    auto readInt = [&](int maxDigits, int& digitsRead) -> std::int64_t {
        skipSpaces();
        std::int64_t v = 0;
        digitsRead = 0;
        bool neg = false;
        if (p < text.size() && text[p] == '-' && maxDigits >= 4) {
            neg = true;
            ++p;
        }
        while (p < text.size() && digitsRead < maxDigits && text[p] >= '0' && text[p] <= '9') {
            v = v * 10 + (text[p++] - '0');
            ++digitsRead;
        }
        if (digitsRead == 0) oraError(1858, "a non-numeric character was found where a numeric was expected");
        return neg ? -v : v;
    };
    auto matchName = [&](const char* const* names, int count) -> int {
        int best = -1;
        std::size_t bestLen = 0;
        for (int k = 0; k < count; ++k) {
            const std::string_view n = names[k];
            // The longest matching name wins. Lengths are in bytes on both sides, and p moves on
            // only after a match, so the caller can try the next table from the same place.
            if (n.size() > bestLen && p + n.size() <= text.size()
                && upperText(text.substr(p, n.size())) == n) {
                best = k;
                bestLen = n.size();
            }
        }
        if (best >= 0) p += bestLen;
        return best;
    };
    for (std::size_t i = 0; i < mask.size();) {
        // Text may end before the mask does: "10/05/2024" under DD/MM/YYYY HH24:MI keeps the
        // default time of midnight.
        if (p >= text.size()) break;
        if (mask[i] == '"') {
            std::size_t e = mask.find('"', i + 1);
            if (e == std::string_view::npos) e = mask.size();
            const std::string_view lit = mask.substr(i + 1, e - i - 1);
            if (upperText(text.substr(p, lit.size())) != upperText(lit))
                oraError(1861, "literal does not match format string");
            p += lit.size();
            i = e + 1;
            continue;
        }
        const std::string_view el = matchElement(mask, i);
        if (el.empty()) {
            const unsigned char mc = static_cast<unsigned char>(mask[i++]);
            const unsigned char tc = static_cast<unsigned char>(text[p]);
            // A letter or digit in the mask that belongs to no element must appear in the text, in
            // any case.
            if (std::isalnum(mc)) {
                if (std::toupper(tc) != std::toupper(mc)) oraError(1861, "literal does not match format string");
                ++p;
            } else if (!std::isalnum(tc)) {
                // Any punctuation in the text satisfies any in the mask, so "10-05-2024" fits
                // DD/MM/YYYY. If the text has a letter or digit here nothing is consumed, which
                // lets "20240510" be read with YYYY-MM-DD.
                ++p;
                if (mc != ' ') skipSpaces();
            }
            continue;
        }
        i += el.size();
        int n = 0;
        if (el == "FM" || el == "FX") continue;
        if (el == "YYYY" || el == "SYYYY" || el == "RRRR") {
            year = int(readInt(4, n));
            // Two digits are placed in the century around 2000: 49 is 2049 and 50 is 1950. RR
            // below does the same, and takes a year of more than two digits as written.
            if (n <= 2 && el == "RRRR") year += year < 50 ? 2000 : 1900;
        } else if (el == "YYY") year = today.year / 1000 * 1000 + int(readInt(3, n));
        else if (el == "YY") year = today.year / 100 * 100 + int(readInt(2, n));
        else if (el == "RR") {
            const int v = int(readInt(4, n));
            year = n > 2 ? v : (v < 50 ? 2000 + v : 1900 + v);
        } else if (el == "Y") year = today.year / 10 * 10 + int(readInt(1, n));
        else if (el == "MM") month = int(readInt(2, n));
        else if (el == "MON" || el == "MONTH") {
            // Full names are tried before abbreviations. Otherwise MAR would match the start of
            // MARÇO and leave the rest unread.
            int k = matchName(kMonthNames, 12);
            if (k < 0) k = matchName(kMonthNamesEn, 12);
            if (k < 0) k = matchName(kMonthAbbr, 12);
            if (k < 0) k = matchName(kMonthAbbrEn, 12);
            if (k < 0) oraError(1843, "not a valid month");
            month = k + 1;
        } else if (el == "DD") day = int(readInt(2, n));
        else if (el == "DDD") dayOfYearValue = int(readInt(3, n));
        else if (el == "DY" || el == "DAY") {
            // The name must be a weekday and is stepped over, but it is not compared with the
            // date; the digit of D is likewise read and dropped.
            if (matchName(kDayNames, 7) < 0 && matchName(kDayNamesEn, 7) < 0 && matchName(kDayAbbr, 7) < 0
                && matchName(kDayAbbrEn, 7) < 0)
                oraError(1846, "not a valid day of the week");
        } else if (el == "D") readInt(1, n);
        else if (el == "HH24") hour = int(readInt(2, n));
        else if (el == "HH" || el == "HH12") {
            hour = int(readInt(2, n));
            hour12 = true;
        } else if (el == "MI") minute = int(readInt(2, n));
        else if (el == "SS") second = int(readInt(2, n));
        else if (el == "SSSSS") {
            // Seconds since midnight set all three time fields: 3661 is 01:01:01.
            const int s = int(readInt(5, n));
            hour = s / 3600;
            minute = s / 60 % 60;
            second = s % 60;
        } else if (el == "AM" || el == "PM" || el == "A.M." || el == "P.M.") {
            // The form with points is looked for first. Either form is accepted whichever of them
            // the mask has, and the text decides between morning and afternoon.
            const std::string up = upperText(text.substr(p, 4));
            if (up.rfind("A.M.", 0) == 0 || up.rfind("P.M.", 0) == 0) {
                meridian = up[0] == 'P';
                p += 4;
            } else if (up.rfind("AM", 0) == 0 || up.rfind("PM", 0) == 0) {
                meridian = up[0] == 'P';
                p += 2;
            } else {
                oraError(1855, "AM/A.M. or PM/P.M. required");
            }
        } else if (el == "J") julian = readInt(7, n);
        else oraError(1821, "date format not recognized");
    }
    skipSpaces();
    // Text left over after the mask is an error, whereas mask left over after the text is not.
    if (p < text.size()) oraError(1830, "date format picture ends before converting entire input string");
    // A Julian day fixes the date alone, so year, month and day are ignored: 2440588 - 2415019 is
    // 25569, which is 1970-01-01.
    if (julian >= 0) return double(julian - 2415019) + (hour * 3600 + minute * 60 + second) / 86400.0;
    if (hour12 || meridian >= 0) {
        if (hour < 1 || hour > 12) oraError(1849, "hour must be between 1 and 12");
        // 12 counts as 0 before the half day is added: 12 AM is hour 0, 12 PM is 12 and 1 PM is
        // 13.
        hour = hour % 12 + (meridian == 1 ? 12 : 0);
    }
    if (dayOfYearValue >= 0) {
        if (dayOfYearValue < 1 || dayOfYearValue > (isLeap(year) ? 366 : 365))
            oraError(1848, "day of year must be between 1 and 365 (366 for leap year)");
        // The day of the year replaces month and day: day 60 of 2024 is 29 February.
        return dayNumber(year, 1, 1) + dayOfYearValue - 1 + (hour * 3600 + minute * 60 + second) / 86400.0;
    }
    if (year == 0 || year < -4713 || year > 9999) oraError(1841, "(full) year must be between -4713 and +9999, and not be 0");
    if (month < 1 || month > 12) oraError(1843, "not a valid month");
    if (day < 1 || day > 31) oraError(1847, "day of month must be between 1 and last day of month");
    // Reached only with a valid month, which daysInMonth needs. 31/02 passes the general test for
    // the day and fails here with ORA-01839.
    if (day > daysInMonth(year, month)) oraError(1839, "date not valid for month specified");
    if (hour < 0 || hour > 23) oraError(1850, "hour must be between 0 and 23");
    if (minute < 0 || minute > 59) oraError(1851, "minutes must be between 0 and 59");
    if (second < 0 || second > 59) oraError(1852, "seconds must be between 0 and 59");
    return dayNumber(year, month, day, hour, minute, second);
}

}  // namespace

// A given mask is applied alone and its errors pass to the caller. Without one, the ISO form is
// tried first and then the day-first masks in turn.
double parseDate(std::string_view text, std::string_view mask)
{
    if (!mask.empty()) return parseDateWith(text, mask);
    double iso;
    if (parseIsoDate(text, iso)) return iso;
    static constexpr std::string_view kDefaults[] = {"DD/MM/YYYY HH24:MI:SS", "DD/MM/YYYY HH24:MI", "DD/MM/YYYY"};
    // A text of the right shape holding an impossible date keeps its own error (ORA-01839).
    std::optional<DatabaseError> invalid;
    for (std::string_view m : kDefaults) {
        try {
            return parseDateWith(text, m);
        } catch (const DatabaseError& e) {
            // 1861 and 1830 say merely that the shape did not fit, so the next mask is tried
            // without noting them. The first other error is kept: for 31/02/2024 that is
            // ORA-01839, which tells more than the general one at the end.
            if (!invalid && e.code() != 1861 && e.code() != 1830) invalid = e;
        }
    }
    if (invalid) throw *invalid;
    oraError(1861, "literal does not match format string");
}

// Returns false, without raising and without touching days, when the shape or the date is wrong,
// so callers can go on to other forms.
bool parseIsoDate(std::string_view t, double& days)
{
    // YYYY-MM-DD[ |T]HH:MM[:SS[.fff]]
    auto num = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > t.size()) return false;
        out = 0;
        for (std::size_t k = pos; k < pos + len; ++k) {
            if (t[k] < '0' || t[k] > '9') return false;
            out = out * 10 + (t[k] - '0');
        }
        return true;
    };
    int y, m, d, hh = 0, mi = 0, ss = 0;
    // The length is tested first, which makes the reads at places 4 and 7 valid.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-' || !num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return false;
    // After the date come at least hours and minutes; seconds are optional, and a fraction of a
    // second is accepted but not added.
    if (t.size() > 10) {
        if ((t[10] != ' ' && t[10] != 'T') || t.size() < 16 || t[13] != ':' || !num(11, 2, hh) || !num(14, 2, mi))
            return false;
        if (t.size() > 16 && (t[16] != ':' || !num(17, 2, ss))) return false;
    }
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m) || hh > 23 || mi > 59 || ss > 59) return false;
    days = dayNumber(y, m, d, hh, mi, ss);
    return true;
}

// SQLite keeps the nls pointer with each function and hands it back through sqlite3_user_data, so
// the object must live as long as the connection. Null selects kBrazil. A name and argument count
// that SQLite already has, such as UPPER with one argument, is replaced for this connection.
void registerFunctions(sqlite3* db, const NumericCharacters* nls)
{
    void* data = const_cast<NumericCharacters*>(nls);
    // A function with optional arguments has one entry per count, so SQLite itself rejects calls
    // with any other number. Those with -1 take what they are given, and DECODE checks its minimum
    // itself.
    const Registration regs[] = {
        {"NVL", 2, &guarded<fnNvl>},
        {"NVL2", 3, &guarded<fnNvl2>},
        {"DECODE", -1, &guarded<fnDecode>},
        {"GREATEST", -1, &guarded<fnGreatestLeast<1>>},
        {"LEAST", -1, &guarded<fnGreatestLeast<-1>>},
        {"TO_CHAR", 1, &guarded<fnToChar>},
        {"TO_CHAR", 2, &guarded<fnToChar>},
        {"TO_CHAR", 3, &guarded<fnToChar>},
        {"TO_DATE", 1, &guarded<fnToDate>, false},
        {"TO_DATE", 2, &guarded<fnToDate>, false},
        {"TO_DATE", 3, &guarded<fnToDate>, false},
        {"TO_NUMBER", 1, &guarded<fnToNumber>},
        {"TO_NUMBER", 2, &guarded<fnToNumber>},
        {"TO_NUMBER", 3, &guarded<fnToNumber>},
        {"TRUNC", 1, &guarded<fnTrunc>},
        {"TRUNC", 2, &guarded<fnTrunc>},
        {"ROUND", 1, &guarded<fnRound>},
        {"ROUND", 2, &guarded<fnRound>},
        {"ADD_MONTHS", 2, &guarded<fnAddMonths>},
        {"LAST_DAY", 1, &guarded<fnLastDay>},
        {"MONTHS_BETWEEN", 2, &guarded<fnMonthsBetween>},
        {"NEXT_DAY", 2, &guarded<fnNextDay>},
        {"ORA_EXTRACT", 2, &guarded<fnExtract>},
        {"LPAD", 2, &guarded<fnPad<true>>},
        {"LPAD", 3, &guarded<fnPad<true>>},
        {"RPAD", 2, &guarded<fnPad<false>>},
        {"RPAD", 3, &guarded<fnPad<false>>},
        {"SUBSTR", 2, &guarded<fnSubstr>},
        {"SUBSTR", 3, &guarded<fnSubstr>},
        {"INSTR", 2, &guarded<fnInstr>},
        {"INSTR", 3, &guarded<fnInstr>},
        {"INSTR", 4, &guarded<fnInstr>},
        {"LENGTH", 1, &guarded<fnLength>},
        {"UPPER", 1, &guarded<fnUpper>},
        {"LOWER", 1, &guarded<fnLower>},
        {"INITCAP", 1, &guarded<fnInitcap>},
        {"TRIM", 1, &guarded<fnTrim<3>>},
        {"TRIM", 2, &guarded<fnTrim<3>>},
        {"LTRIM", 1, &guarded<fnTrim<1>>},
        {"LTRIM", 2, &guarded<fnTrim<1>>},
        {"RTRIM", 1, &guarded<fnTrim<2>>},
        {"RTRIM", 2, &guarded<fnTrim<2>>},
        {"REPLACE", 2, &guarded<fnReplace>},
        {"REPLACE", 3, &guarded<fnReplace>},
        {"TRANSLATE", 3, &guarded<fnTranslate>},
        {"CHR", 1, &guarded<fnChr>},
        {"ASCII", 1, &guarded<fnAscii>},
        {"ABS", 1, &guarded<fnAbs>},
        {"MOD", 2, &guarded<fnMod>},
        {"ORA_DIV", 2, &guarded<fnDiv>},
        {"ORA_ADD", 2, &guarded<fnArith<0>>},
        {"ORA_SUB", 2, &guarded<fnArith<1>>},
        {"ORA_MUL", 2, &guarded<fnArith<2>>},
        {"ORA_NUMBER", 1, &guarded<fnToNumberColumn>},
        {"ORA_DATE", 1, &guarded<fnToDateColumn>},
        {"FLOOR", 1, &guarded<fnFloor>},
        {"CEIL", 1, &guarded<fnCeil>},
        {"SIGN", 1, &guarded<fnSign>},
        {"BITAND", 2, &guarded<fnBitand>},
        {"ORA_CONCAT", -1, &guarded<fnConcat>},
        // Constant within one statement, as Oracle evaluates SYSDATE once per statement.
        {"ORA_SYSDATE", 0, &guarded<fnSysdate>},
        {"ORA_SESSIONTIMEZONE", 0, &guarded<fnSessionTimeZone>},
    };
    for (const Registration& r : regs) {
        const int flags = SQLITE_UTF8 | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The callbacks are plain functions and the data is not owned by SQLite, so no destructor
        // is passed.
        sqlite3_create_function_v2(db, r.name, r.args, flags, data, r.fn, nullptr, nullptr, nullptr);
    }
    // SQLite's own SUM and AVG add binary doubles; these add decimals, also over a window.
    sqlite3_create_window_function(db, "SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, &guarded<sumStep<1>>,
                                   &sumFinal<false>, &sumValue<false>, &guarded<sumStep<-1>>, nullptr);
    // AVG shares the step and inverse step of SUM; the difference lies in the value and final
    // calls, which divide by the count.
    sqlite3_create_window_function(db, "AVG", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, &guarded<sumStep<1>>,
                                   &sumFinal<true>, &sumValue<true>, &guarded<sumStep<-1>>, nullptr);
}

}  // namespace platform::data::sqlite::oracle
