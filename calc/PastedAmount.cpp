#include "PastedAmount.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "ConversionFailure.h"
#include "Errors.h"
#include "Quendallib.h"
#include "TextToNumber.h"
#include "Utf8.h"

namespace corvalin {
namespace pasted_text {
namespace {

bool IsIn(char32_t point, char32_t first, char32_t last) {
    return point >= first && point <= last;
}

// The numeric characters beyond ASCII (Unicode's Nd, Nl and No: the digits of other scripts,
// superscripts and subscripts, fractions, Roman numerals, circled and parenthesised numbers ...),
// as first and last of each run: Unicode 14's, with the decimal digits and the Kaktovik numerals
// added up to Unicode 16. Any of them read as anything but a digit would let "1৫" pass as 1, or
// "5 ⑤" as 5.
constexpr std::pair<char32_t, char32_t> kNumerics[] = {
    {0xB2, 0xB3},       {0xB9, 0xB9},       {0xBC, 0xBE},       {0x660, 0x669},
    {0x6F0, 0x6F9},     {0x7C0, 0x7C9},     {0x966, 0x96F},     {0x9E6, 0x9EF},
    {0x9F4, 0x9F9},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},     {0xB66, 0xB6F},
    {0xB72, 0xB77},     {0xBE6, 0xBF2},     {0xC66, 0xC6F},     {0xC78, 0xC7E},
    {0xCE6, 0xCEF},     {0xD58, 0xD5E},     {0xD66, 0xD78},     {0xDE6, 0xDEF},
    {0xE50, 0xE59},     {0xED0, 0xED9},     {0xF20, 0xF33},     {0x1040, 0x1049},
    {0x1090, 0x1099},   {0x1369, 0x137C},   {0x16EE, 0x16F0},   {0x17E0, 0x17E9},
    {0x17F0, 0x17F9},   {0x1810, 0x1819},   {0x1946, 0x194F},   {0x19D0, 0x19DA},
    {0x1A80, 0x1A89},   {0x1A90, 0x1A99},   {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},
    {0x1C40, 0x1C49},   {0x1C50, 0x1C59},   {0x2070, 0x2070},   {0x2074, 0x2079},
    {0x2080, 0x2089},   {0x2150, 0x2182},   {0x2185, 0x2189},   {0x2460, 0x249B},
    {0x24EA, 0x24FF},   {0x2776, 0x2793},   {0x2CFD, 0x2CFD},   {0x3007, 0x3007},
    {0x3021, 0x3029},   {0x3038, 0x303A},   {0x3192, 0x3195},   {0x3220, 0x3229},
    {0x3248, 0x324F},   {0x3251, 0x325F},   {0x3280, 0x3289},   {0x32B1, 0x32BF},
    {0xA620, 0xA629},   {0xA6E6, 0xA6EF},   {0xA830, 0xA835},   {0xA8D0, 0xA8D9},
    {0xA900, 0xA909},   {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},
    {0xABF0, 0xABF9},   {0xFF10, 0xFF19},   {0x10107, 0x10133}, {0x10140, 0x10178},
    {0x1018A, 0x1018B}, {0x102E1, 0x102FB}, {0x10320, 0x10323}, {0x10341, 0x10341},
    {0x1034A, 0x1034A}, {0x103D1, 0x103D5}, {0x104A0, 0x104A9}, {0x10858, 0x1085F},
    {0x10879, 0x1087F}, {0x108A7, 0x108AF}, {0x108FB, 0x108FF}, {0x10916, 0x1091B},
    {0x109BC, 0x109BD}, {0x109C0, 0x109CF}, {0x109D2, 0x109FF}, {0x10A40, 0x10A48},
    {0x10A7D, 0x10A7E}, {0x10A9D, 0x10A9F}, {0x10AEB, 0x10AEF}, {0x10B58, 0x10B5F},
    {0x10B78, 0x10B7F}, {0x10BA9, 0x10BAF}, {0x10CFA, 0x10CFF}, {0x10D30, 0x10D39},
    {0x10D40, 0x10D49}, {0x10E60, 0x10E7E}, {0x10F1D, 0x10F26}, {0x10F51, 0x10F54},
    {0x10FC5, 0x10FCB}, {0x11052, 0x1106F}, {0x110F0, 0x110F9}, {0x11136, 0x1113F},
    {0x111D0, 0x111D9}, {0x111E1, 0x111F4}, {0x112F0, 0x112F9}, {0x11450, 0x11459},
    {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9}, {0x116D0, 0x116E3},
    {0x11730, 0x1173B}, {0x118E0, 0x118F2}, {0x11950, 0x11959}, {0x11BF0, 0x11BF9},
    {0x11C50, 0x11C6C}, {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x11F50, 0x11F59},
    {0x11FC0, 0x11FD4}, {0x12400, 0x1246E}, {0x16130, 0x16139}, {0x16A60, 0x16A69},
    {0x16AC0, 0x16AC9}, {0x16B50, 0x16B59}, {0x16B5B, 0x16B61}, {0x16D70, 0x16D79},
    {0x16E80, 0x16E96}, {0x1CCF0, 0x1CCF9}, {0x1D2C0, 0x1D2D3}, {0x1D2E0, 0x1D2F3},
    {0x1D360, 0x1D378}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E4F0, 0x1E4F9}, {0x1E5F1, 0x1E5FA}, {0x1E8C7, 0x1E8CF}, {0x1E950, 0x1E959},
    {0x1EC71, 0x1ECAB}, {0x1ECAD, 0x1ECAF}, {0x1ECB1, 0x1ECB4}, {0x1ED01, 0x1ED2D},
    {0x1ED2F, 0x1ED3D}, {0x1F100, 0x1F10C}, {0x1FBF0, 0x1FBF9},
};

bool IsNumeric(char32_t point) {
    const auto after = std::upper_bound(
        std::begin(kNumerics), std::end(kNumerics), point,
        [](char32_t p, const std::pair<char32_t, char32_t>& run) { return p < run.first; });
    return after != std::begin(kNumerics) && point <= (after - 1)->second;
}

Kind ClassifyAscii(char c) {
    if (c >= '0' && c <= '9') return Kind::Digit;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Kind::Letter;
    switch (c) {
        case '.':
            return Kind::Dot;
        case ',':
            return Kind::Comma;
        case '\'':
            return Kind::Apostrophe;
        case ' ':
            return Kind::Space;
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return Kind::Blank;
        case '+':
        case '-':
            return Kind::Sign;
        case '%':
            return Kind::Percent;
        case ':':
        case ';':
        case '!':
        case '?':
            return Kind::Punctuation;
        case '$':
            return Kind::Currency;
        default:
            return Kind::Other;
    }
}

}  // namespace

Kind Classify(char32_t point) {
    if (point < 0x80) return ClassifyAscii(static_cast<char>(point));
    // No-break, the typographic spaces from the en quad to the hair space, narrow no-break,
    // medium mathematical and ideographic.
    if (point == 0xA0 || IsIn(point, 0x2000, 0x200A) || point == 0x202F || point == 0x205F ||
        point == 0x3000) {
        return Kind::Space;
    }
    // The zero-width space and joiners, the direction marks and the byte order mark: invisible,
    // and often copied with an amount from a web page.
    if (IsIn(point, 0x200B, 0x200F) || point == 0x2060 || point == 0xFEFF) return Kind::Blank;
    if (point == 0x2019) return Kind::Apostrophe;  // the typeset apostrophe
    if (point == 0x2212) return Kind::Sign;        // the minus sign of typeset text
    // Pound, currency sign, yen; the block of currency signs (the euro, the rupee ...), the baht,
    // and the fullwidth dollar, pound, yen and won.
    if (IsIn(point, 0xA3, 0xA5) || IsIn(point, 0x20A0, 0x20CF) || point == 0x0E3F ||
        point == 0xFF04 || point == 0xFFE1 || point == 0xFFE5 || point == 0xFFE6) {
        return Kind::Currency;
    }
    // The cent signs (a figure in cents is not the amount), the rest of Latin-1's upper half
    // (fractions, superscript digits, degree, quotation marks), the dashes and punctuation of
    // typeset text, superscript and subscript digits, the number forms (fractions, Roman
    // numerals) and every other numeric character can't be part of an amount read here.
    if (IsIn(point, 0x80, 0xBF) || point == 0xD7 || point == 0xF7 || IsIn(point, 0x2010, 0x205E) ||
        IsIn(point, 0x2070, 0x209F) || IsIn(point, 0x2150, 0x218F) || point == 0xFFE0 ||
        IsNumeric(point)) {
        return Kind::Other;
    }
    // Letters of every script, the combining marks (which belong to the character before them)
    // and whatever else lies beyond.
    return Kind::Letter;
}

}  // namespace pasted_text

namespace {

using pasted_text::Kind;

struct Character {
    Kind kind;
    char ascii;  // the character itself for ASCII, 0 otherwise
    bool negative = false;
};

// The characters of the text, one at a time; past its end, a Blank that `AtEnd` tells apart.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }

    Character Take() {
        if (AtEnd()) return {Kind::Blank, 0};
        const std::optional<char32_t> point = utf8::DecodeAt(text_, at_);
        if (!point) return {Kind::Other, 0};
        const char ascii = *point < 0x80 ? static_cast<char>(*point) : '\0';
        return {pasted_text::Classify(*point), ascii, ascii == '-' || *point == 0x2212};
    }
    Character Peek() const {
        Cursor ahead = *this;
        return ahead.Take();
    }
    Character PeekSecond() const {
        Cursor ahead = *this;
        ahead.Take();
        return ahead.Take();
    }
    std::size_t Position() const { return at_; }
    std::string_view Text() const { return text_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool IsMark(Kind kind) {
    return kind == Kind::Dot || kind == Kind::Comma;
}

bool IsGroupingOrMark(Kind kind) {
    return IsMark(kind) || kind == Kind::Apostrophe || kind == Kind::Space;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> Sorted(std::array<std::string_view, N> words) {
    std::ranges::sort(words);
    return words;
}

// The words that may stand right after an amount, because they leave it as it is, in English,
// German, French, Spanish, Italian, Dutch and Polish; lower-cased, in UTF-8. Any other word
// there is refused, in any script: no list of the words that multiply an amount ("5 hundred",
// "1,5 mila", "1,5 млн", "5 万") or count a smaller unit ("50 øre") is ever complete.
//
// A currency's ISO 4217 code (and a few of the codes the euro replaced), name or abbreviation.
constexpr auto kCurrencyWords = Sorted(std::to_array<std::string_view>({
    "aed",      "afn",     "all",     "amd",     "ang",     "aoa",      "ars",       "aud",
    "awg",      "azn",     "bam",     "bbd",     "bdt",     "bgn",      "bhd",       "bif",
    "bmd",      "bnd",     "bob",     "bov",     "brl",     "bsd",      "btn",       "bwp",
    "byn",      "bzd",     "cad",     "cdf",     "che",     "chf",      "chw",       "clf",
    "clp",      "cny",     "cop",     "cou",     "crc",     "cuc",      "cup",       "cve",
    "czk",      "djf",     "dkk",     "dop",     "dzd",     "egp",      "ern",       "etb",
    "eur",      "fjd",     "fkp",     "gbp",     "gel",     "ghs",      "gip",       "gmd",
    "gnf",      "gtq",     "gyd",     "hkd",     "hnl",     "hrk",      "htg",       "huf",
    "idr",      "ils",     "inr",     "iqd",     "irr",     "isk",      "jmd",       "jod",
    "jpy",      "kes",     "kgs",     "khr",     "kmf",     "kpw",      "krw",       "kwd",
    "kyd",      "kzt",     "lak",     "lbp",     "lkr",     "lrd",      "lsl",       "lyd",
    "mad",      "mdl",     "mga",     "mkd",     "mmk",     "mnt",      "mop",       "mru",
    "mur",      "mvr",     "mwk",     "mxn",     "mxv",     "myr",      "mzn",       "nad",
    "ngn",      "nio",     "nok",     "npr",     "nzd",     "omr",      "pab",       "pen",
    "pgk",      "php",     "pkr",     "pln",     "pyg",     "qar",      "ron",       "rsd",
    "rub",      "rwf",     "sar",     "sbd",     "scr",     "sdg",      "sek",       "sgd",
    "shp",      "sle",     "sll",     "sos",     "srd",     "ssp",      "stn",       "svc",
    "syp",      "szl",     "thb",     "tjs",     "tmt",     "tnd",      "top",       "try",
    "ttd",      "twd",     "tzs",     "uah",     "ugx",     "usd",      "usn",       "uyi",
    "uyu",      "uyw",     "uzs",     "ved",     "ves",     "vnd",      "vuv",       "wst",
    "xaf",      "xcd",     "xcg",     "xof",     "xpf",     "yer",      "zar",       "zmw",
    "zwg",      "zwl",     "rmb",     "dem",     "frf",     "itl",      "esp",       "nlg",
    "bef",      "ats",     "euro",    "euros",   "dollar",  "dollars",  "dólar",     "dólares",
    "dollaro",  "dollari", "dolar",   "dolara",  "dolary",  "dolarów",  "pound",     "pounds",
    "pfund",    "livre",   "livres",  "libra",   "libras",  "sterlina", "sterline",  "sterling",
    "pond",     "ponden",  "funt",    "funta",   "funty",   "funtów",   "franc",     "francs",
    "franken",  "franco",  "francos", "franchi", "frank",   "franka",   "franki",    "franków",
    "fr",       "sfr",     "yen",     "jen",     "jena",    "jenów",    "yuan",      "juan",
    "renminbi", "złoty",   "złote",   "złotych", "zloty",   "zlotys",   "zł",        "zl",
    "krone",    "kroner",  "krona",   "kronor",  "kronen",  "couronne", "couronnes", "corona",
    "corone",   "coronas", "korona",  "korony",  "koron",   "kr",       "rupee",     "rupees",
    "rupie",    "rupien",  "roupie",  "roupies", "rupia",   "rupias",   "roepie",    "roepies",
    "rs",       "real",    "reais",   "réal",    "reales",  "peso",     "pesos",     "rouble",
    "roubles",  "ruble",   "rubles",  "rubel",   "rublo",   "rubli",    "roebel",    "lira",
    "lire",     "liras",   "forint",  "forints", "ft",      "rand",     "shekel",    "shekels",
    "won",      "baht",    "dinar",   "dinars",  "dirham",  "dirhams",  "riyal",     "riyals",
    "rial",     "rials",   "ringgit", "rupiah",  "hryvnia", "leu",      "lei",       "lev",
    "leva",     "koruna",  "korun",   "kč",      "kuna",    "mark",     "dm",        "schilling",
    "peseta",   "pesetas", "gulden",  "fl",      "escudo",  "escudos",
}));

// Tax and price words: a price with or without its tax, net or gross, in percent.
constexpr auto kPriceWords = Sorted(std::to_array<std::string_view>({
    "vat",      "mwst",      "ust",       "tva",       "ttc",       "ht",        "htva",
    "tvac",     "iva",       "btw",       "gst",       "hst",       "tax",       "taxes",
    "taxe",     "steuer",    "impuesto",  "impuestos", "tasse",     "podatek",   "ptu",
    "inkl",     "incl",      "inc",       "including", "inclusive", "inklusive", "inclusief",
    "incluido", "incluida",  "incluidos", "incluidas", "incluso",   "inclusa",   "inclusi",
    "incluse",  "inclus",    "compris",   "comprise",  "excl",      "exkl",      "exc",
    "ex",       "excluding", "exclusive", "exklusive", "exclusief", "excluido",  "excluida",
    "esclusa",  "escluso",   "esclusi",   "exclus",    "zzgl",      "zuzüglich", "plus",
    "net",      "nett",      "netto",     "nette",     "neto",      "gross",     "brutto",
    "bruto",    "brut",      "brute",     "lordo",     "hors",      "sans",      "avec",
    "ohne",     "mit",       "con",       "sin",       "senza",     "met",       "zonder",
    "bez",      "percent",   "prozent",   "procent",   "pourcent",  "percento",
}));

// Words of a price per unit: per piece, each.
constexpr auto kPerUnitWords = Sorted(std::to_array<std::string_view>({
    "per", "pro",    "par",    "por",   "je",      "à",       "a",        "za",       "each",
    "ea",  "apiece", "pc",     "pcs",   "pce",     "piece",   "pieces",   "unit",     "stück",
    "stk", "st",     "stck",   "pièce", "pièces",  "unité",   "unidad",   "unidades", "ud",
    "uds", "pieza",  "piezas", "cad",   "cadauno", "cadauna", "ciascuno", "pezzo",    "pezzi",
    "pz",  "stuk",   "stuks",  "szt",   "sztuka",  "sztuki",  "sztuk",
}));

// Words that multiply an amount, refused also where they stand further on ("5 EUR Mio",
// "1,5 € Mrd."): by then a currency or a tax word has left the amount as it was written, but
// these still change it.
constexpr auto kWordsThatChangeTheAmount = Sorted(std::to_array<std::string_view>({
    "k",           "kk",        "m",          "mm",         "mn",        "mln",       "mio",
    "mill",        "million",   "millions",   "millionen",  "b",         "bn",        "bln",
    "billion",     "billions",  "billionen",  "mrd",        "mld",       "md",        "mds",
    "milliard",    "milliards", "milliarde",  "milliarden", "miliard",   "miliardy",  "miliardów",
    "t",           "tn",        "tsd",        "tds",        "tausend",   "thousand",  "thousands",
    "trillion",    "trillions", "lakh",       "lakhs",      "lac",       "lacs",      "crore",
    "crores",      "cr",        "hundred",    "hundreds",   "hundert",   "dozen",     "dozens",
    "dutzend",     "douzaine",  "douzaines",  "docena",     "docenas",   "dozzina",   "dozzine",
    "grand",       "mil",       "mila",       "mille",      "milione",   "milioni",   "miliardo",
    "miliardi",    "millón",    "millones",   "millon",     "millardo",  "millardi",  "billón",
    "billones",    "bilion",    "biliony",    "bilionów",   "tys",       "tysiąc",    "tysiące",
    "tysięcy",     "miljoen",   "miljoenen",  "miljard",    "miljarden", "duizend",   "honderd",
    "cento",       "cien",      "ciento",     "cientos",    "sto",       "млн",       "млрд",
    "тыс",         "тысяч",     "тысячи",     "миллион",    "миллиона",  "миллионов", "миллиард",
    "миллиарда",   "万",        "萬",         "亿",         "億",        "千",        "百",
    "兆",          "bio",       "mia",        "dtzd",       "milion",    "miliony",   "milionów",
    "quadrillion", "billiarde", "billiarden", "trillionen", "c",         "ct",        "cts",
    "cents",       "centime",   "centimes",   "centimos",   "céntimos",  "centavos",  "centesimi",
    "eurocent",    "eurocents", "p",          "pence",      "penny",     "rappen",    "paise",
    "øre",         "öre",       "ore",        "grosz",      "grosze",    "groszy",    "kopeks",
    "kopecks",     "копеек",    "копейки",
}));

template <std::size_t N>
bool Lists(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::ranges::binary_search(words, word);
}

// The lower case of the letters the lists above hold: ASCII, Latin-1, Latin Extended-A and
// Cyrillic.
char32_t Lower(char32_t point) {
    if (pasted_text::IsIn(point, 'A', 'Z') ||
        (pasted_text::IsIn(point, 0xC0, 0xDE) && point != 0xD7) ||
        pasted_text::IsIn(point, 0x410, 0x42F)) {
        return point + 0x20;
    }
    if (pasted_text::IsIn(point, 0x400, 0x40F)) return point + 0x50;
    const bool evenIsUpper =
        pasted_text::IsIn(point, 0x100, 0x137) || pasted_text::IsIn(point, 0x14A, 0x177);
    const bool oddIsUpper =
        pasted_text::IsIn(point, 0x139, 0x148) || pasted_text::IsIn(point, 0x179, 0x17E);
    if ((evenIsUpper && point % 2 == 0) || (oddIsUpper && point % 2 == 1)) return point + 1;
    return point;
}

// A word of the text, lower-cased; nothing for one longer than any listed word.
std::optional<std::string> Folded(std::string_view word) {
    constexpr std::size_t kLongestListed = 24;  // bytes; the longest, "миллиарда", has 18
    if (word.size() > kLongestListed) return std::nullopt;
    std::string folded;
    for (std::size_t at = 0; at < word.size();) {
        const std::optional<char32_t> point = utf8::DecodeAt(word, at);
        if (!point) return std::nullopt;
        utf8::Append(folded, Lower(*point));
    }
    return folded;
}

bool IsCurrencyWord(std::string_view word) {
    const std::optional<std::string> folded = Folded(word);
    return folded && Lists(kCurrencyWords, *folded);
}

bool LeavesTheAmount(std::string_view word) {
    const std::optional<std::string> folded = Folded(word);
    return folded && (Lists(kCurrencyWords, *folded) || Lists(kPriceWords, *folded) ||
                      Lists(kPerUnitWords, *folded));
}

bool ChangesTheAmount(std::string_view word) {
    const std::optional<std::string> folded = Folded(word);
    return folded && Lists(kWordsThatChangeTheAmount, *folded);
}

// The number's digits between the marks that separate them: runs[0], seps[0], runs[1], ...
struct Mantissa {
    std::vector<std::string> runs;
    std::vector<Kind> seps;
};

// A word, or an abbreviation's point, ends with a character of this kind.
bool EndsAWord(Kind kind) {
    return kind == Kind::Letter || kind == Kind::Dot;
}

// The letters of `text` from `start` on.
std::string_view WordAt(std::string_view text, std::size_t start) {
    Cursor cursor(text.substr(start));
    while (!cursor.AtEnd()) {
        const std::size_t end = cursor.Position();
        if (cursor.Take().kind != Kind::Letter) return text.substr(start, end);
    }
    return text.substr(start);
}

// What stands before the number: where it starts, and its sign.
struct Lead {
    bool leadingMark = false;  // a decimal mark right before the first digit (".5")
    bool negative = false;
};

// Reads up to the number's first digit, or its leading mark, and leaves the cursor there.
std::optional<Lead> ReadBeforeTheNumber(Cursor& cursor) {
    // The sign seen so far, and whether a letter stands right before it (a hyphen, if a letter
    // follows it too).
    bool sign = false;
    bool signJoinedToALetter = false;
    Kind previous = Kind::Space;  // the text's start stands apart like a space
    // The last character that is no space or blank; Blank for none, at the text's start.
    Kind lastSeen = Kind::Blank;
    std::size_t wordStart = 0;  // where the last word starts
    Lead lead;
    for (;;) {
        if (cursor.AtEnd()) return std::nullopt;  // no digit
        const Cursor here = cursor;
        const Character c = cursor.Take();
        if (c.kind == Kind::Digit) {
            cursor = here;
            break;
        }
        if (IsMark(c.kind) && cursor.Peek().kind == Kind::Digit) {
            cursor = here;
            lead.leadingMark = true;
            break;
        }
        switch (c.kind) {
            case Kind::Space:
            case Kind::Currency:
                break;
            case Kind::Blank:
                if (sign) return std::nullopt;
                break;
            case Kind::Letter:
                if (previous != Kind::Letter) wordStart = here.Position();
                // Only a hyphen in a word ("Sub-total") is followed by a letter.
                if (sign) {
                    if (previous != Kind::Sign || !signJoinedToALetter) return std::nullopt;
                    sign = false;
                }
                break;
            case Kind::Apostrophe:
                // Within a word ("Prix à l'unité").
                if (previous != Kind::Letter || cursor.Peek().kind != Kind::Letter) {
                    return std::nullopt;
                }
                break;
            case Kind::Sign:
                if (sign) return std::nullopt;
                if (lastSeen != Kind::Blank &&
                    (previous == Kind::Space || previous == Kind::Blank) &&
                    cursor.Peek().kind == Kind::Space) {
                    // A dash with a space on both sides is no sign. After a word it sets an item
                    // apart from its price ("Coffee - 3.50"); anywhere else ("Total: - 5",
                    // "€ - 5", "EUR - 5", "a + 5") nobody can tell what it means.
                    if (c.ascii != '-' || !EndsAWord(lastSeen)) return std::nullopt;
                    if (IsCurrencyWord(WordAt(cursor.Text(), wordStart))) return std::nullopt;
                    break;
                }
                sign = true;
                signJoinedToALetter = previous == Kind::Letter;
                lead.negative = c.negative;
                break;
            case Kind::Dot:
                // An abbreviation's point ("inkl. MwSt"); one right before a digit is not ("Fr.5").
                if (previous != Kind::Letter || sign) return std::nullopt;
                break;
            case Kind::Punctuation:
                // A label's colon, after its last word ("Total: 5", "Prix : 5").
                if (c.ascii != ':' || !EndsAWord(lastSeen) || sign) return std::nullopt;
                break;
            default:
                return std::nullopt;
        }
        previous = c.kind;
        if (c.kind != Kind::Space && c.kind != Kind::Blank) lastSeen = c.kind;
    }
    // Nothing joins the number to a letter: neither touching it ("abc5", "Fr.5") nor through the
    // sign ("EUR-5").
    if (previous == Kind::Letter || (sign && signJoinedToALetter)) return std::nullopt;
    lead.negative = sign && lead.negative;
    return lead;
}

// Reads the number from its first digit or leading mark: digit runs with one grouping or decimal
// mark between them, and an exponent. Fails once it holds more digits than a box could.
bool ReadTheNumber(Cursor& cursor, Mantissa& m, std::string& exponent) {
    std::size_t digits = 0;
    auto takeDigits = [&](std::string& into) {
        while (cursor.Peek().kind == Kind::Digit) {
            into += cursor.Take().ascii;
            if (++digits > kFilterWindow) return false;
        }
        return true;
    };
    m.runs.emplace_back();
    for (;;) {
        if (!takeDigits(m.runs.back())) return false;
        if (!IsGroupingOrMark(cursor.Peek().kind) || cursor.PeekSecond().kind != Kind::Digit) break;
        m.seps.push_back(cursor.Take().kind);
        m.runs.emplace_back();
    }
    // An exponent as the program writes it: 'E' or 'e' right after a digit, an optional sign,
    // then digits. An 'E' that no digit follows is a letter touching the number.
    const Character e = cursor.Peek();
    if (m.runs.back().empty() || (e.ascii != 'E' && e.ascii != 'e')) return true;
    Cursor ahead = cursor;
    ahead.Take();
    std::string written = "E";
    if (ahead.Peek().kind == Kind::Sign) {
        if (ahead.Take().negative) written += '-';
    }
    if (ahead.Peek().kind != Kind::Digit) return true;
    cursor = ahead;
    if (!takeDigits(written)) return false;
    exponent = written;
    return true;
}

// Reads what stands after the number. Right after it may stand a currency's sign, code or name, a
// tax, price or per-unit word, a '%', or one mark that ends the amount in a sentence ("1234.56,");
// any other word there is refused. After one of these a sentence may go on, with no digit and no
// word that multiplies the amount.
bool ReadAfterTheNumber(Cursor& cursor) {
    constexpr std::size_t kNoWord = static_cast<std::size_t>(-1);
    bool rightAfter = true;
    bool percent = false;
    Kind previous = Kind::Digit;
    std::size_t wordStart = kNoWord;
    // A word, or the part of a word before a hyphen or an apostrophe, ends before `end`.
    auto wordEnds = [&](std::size_t end) {
        if (wordStart == kNoWord) return true;
        const std::string_view word = cursor.Text().substr(wordStart, end - wordStart);
        wordStart = kNoWord;
        if (!rightAfter) return !ChangesTheAmount(word);
        rightAfter = false;
        return LeavesTheAmount(word);
    };
    // A mark that ends a sentence stands before a space, a blank or the text's end.
    auto sentenceMark = [&cursor] {
        const Kind next = cursor.Peek().kind;
        return cursor.AtEnd() || next == Kind::Space || next == Kind::Blank;
    };
    while (!cursor.AtEnd()) {
        const std::size_t at = cursor.Position();
        const Character c = cursor.Take();
        if (c.kind != Kind::Letter && !wordEnds(at)) return false;
        switch (c.kind) {
            case Kind::Letter:
                if (previous == Kind::Digit) return false;  // touching the number
                if (wordStart == kNoWord) wordStart = at;
                break;
            case Kind::Sign:
            case Kind::Apostrophe:
                // Only within a word ("Netto-Betrag", "l'unité").
                if (previous != Kind::Letter || cursor.Peek().kind != Kind::Letter) return false;
                break;
            case Kind::Dot:
                if (previous == Kind::Letter) break;  // an abbreviation's point ("inkl.")
                [[fallthrough]];
            case Kind::Comma:
            case Kind::Punctuation:
                if (previous == Kind::Digit) {
                    if (c.ascii != '.' && c.ascii != ',' && c.ascii != ';') return false;
                } else if (previous != Kind::Letter && previous != Kind::Currency &&
                           previous != Kind::Percent &&
                           (previous != Kind::Dot || c.kind == Kind::Dot)) {
                    return false;  // a mark of its own, or after an abbreviation's point ("Fr.,")
                }
                if (!sentenceMark()) return false;
                rightAfter = false;
                break;
            case Kind::Percent:
                if (percent) return false;
                percent = true;
                rightAfter = false;
                break;
            case Kind::Currency:
                rightAfter = false;
                break;
            case Kind::Space:
            case Kind::Blank:
                break;
            default:
                return false;
        }
        previous = c.kind;
    }
    return wordEnds(cursor.Position());
}

// The amount as the boxes hold it, from the number's digit runs and marks; nothing where the marks
// stand where no amount has them.
std::optional<std::string> Written(const Mantissa& m, const Lead& lead, bool exponent,
                                   char decimalSeparator) {
    std::string amount;
    if (lead.negative) amount += '-';
    if (lead.leadingMark) {
        if (!m.seps.empty()) return std::nullopt;
        amount.append(1, decimalSeparator).append(m.runs[0]);
        return amount;
    }
    if (exponent) {
        // Nobody groups the digits before an exponent ("1.234E5", "1,5e-3"): one mark there, of
        // either kind, is the decimal mark, and any other is refused.
        if (m.seps.size() > 1 || (m.seps.size() == 1 && !IsMark(m.seps[0]))) return std::nullopt;
        amount += m.runs[0];
        if (m.seps.size() == 1) amount.append(1, decimalSeparator).append(m.runs[1]);
        return amount;
    }
    // Where the decimal mark stands among the separators; none when every one groups digits.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t decimalAt = kNone;
    std::size_t marks = 0;
    bool dots = false;
    bool commas = false;
    bool spacedOrQuoted = false;
    for (std::size_t s = 0; s < m.seps.size(); ++s) {
        const Kind kind = m.seps[s];
        if (IsMark(kind)) {
            ++marks;
            dots = dots || kind == Kind::Dot;
            commas = commas || kind == Kind::Comma;
            decimalAt = s;  // the last mark, for now
        } else {
            spacedOrQuoted = true;
        }
    }
    const std::string& head = m.runs[0];
    const bool headCanGroup = head.size() <= 3 && head[0] != '0';
    if (marks > 1 && !(dots && commas)) {
        decimalAt = kNone;  // a mark that repeats groups digits
    } else if (marks == 1 && !spacedOrQuoted) {
        const char mark = m.seps[decimalAt] == Kind::Dot ? '.' : ',';
        const bool threeFollow = m.runs[1].size() == 3;
        if (threeFollow && mark != decimalSeparator && head[0] != '0') {
            // "1234,567": not a group after a first one, and not plainly a fraction either.
            if (!headCanGroup) return std::nullopt;
            decimalAt = kNone;
        }
    }
    const bool hasDecimal = decimalAt != kNone;
    const std::size_t groupEnd = hasDecimal ? decimalAt : m.seps.size();
    if (hasDecimal && decimalAt + 1 != m.seps.size()) return std::nullopt;  // groups after it
    if (groupEnd > 0) {
        if (!headCanGroup) return std::nullopt;
        for (std::size_t s = 0; s < groupEnd; ++s) {
            if (m.seps[s] != m.seps[0] || m.runs[s + 1].size() != 3) return std::nullopt;
        }
        if (hasDecimal && m.seps[decimalAt] == m.seps[0]) return std::nullopt;
    }
    for (std::size_t r = 0; r <= groupEnd; ++r) amount += m.runs[r];
    if (hasDecimal) amount.append(1, decimalSeparator).append(m.runs.back());
    return amount;
}

}  // namespace

std::string ReadPastedAmount(std::string_view text, char decimalSeparator) {
    Cursor cursor(text);
    const std::optional<Lead> lead = ReadBeforeTheNumber(cursor);
    if (!lead) ThrowNotAFloatingPointValue(text);
    if (lead->leadingMark) cursor.Take();
    Mantissa m;
    std::string exponent;
    if (!ReadTheNumber(cursor, m, exponent) || !ReadAfterTheNumber(cursor)) {
        ThrowNotAFloatingPointValue(text);
    }
    std::optional<std::string> amount = Written(m, *lead, !exponent.empty(), decimalSeparator);
    if (!amount) ThrowNotAFloatingPointValue(text);
    *amount += exponent;
    if (amount->size() > kFilterWindow) ThrowNotAFloatingPointValue(text);
    // An exponent too long to read ("1E9049") is refused here, quoting what was pasted, rather
    // than later by the box; an amount beyond the double range is read, and overflows there.
    try {
        static_cast<void>(TextToNumber(*amount, decimalSeparator));
    } catch (const EConvertError&) {
        ThrowNotAFloatingPointValue(text);
    } catch (const EOverflow&) {
    }
    return *amount;
}

}  // namespace corvalin
