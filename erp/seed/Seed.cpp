/*
 * Fills the demo database with a company group, its registries, its trading partners and a set of
 * entry invoices with their electronic documents, then lets the other seed modules add their rows,
 * in one transaction. Constant tables hold the reference data, and a private generator with a
 * fixed algorithm supplies the variation, so the sequence of draws decides the rows. The seeder
 * writes registries first, then parties, then invoices, because each stage picks from lists the
 * earlier ones filled. An invoice starts as a plan, gets a party and items, and its header takes
 * its totals from those items. At the end the database sequences are set to go on after the keys
 * used here.
 */
#include "Seed.h"
#include "SeedDetalhe.h"
#include "SeedDetalheAbas.h"
#include "SeedDevolucao.h"
#include "SeedEdoc.h"
#include "SeedSefaz.h"
#include "SeedCaixas.h"
#include "SeedBoletos.h"
#include "SeedManager.h"
#include "SeedEdocAcoes.h"
#include "SeedGado.h"
#include "SeedItemTributos.h"
#include "SeedModalidade.h"
#include "SeedBanco.h"
#include "SeedItemTributos2.h"
#include "SeedTitulos.h"
#include "SeedTx2.h"
#include "SeedCTe.h"
#include "SeedMDFe.h"
#include "SeedCustos.h"
#include "SeedImpressao.h"
#include "SeedKeys.h"
#include "SeedIntegracoes.h"
#include "SeedExpedicao.h"
#include "SeedViagem.h"
#include "SeedModelos.h"
#include "SeedImpressaoFormulario.h"
#include "SeedRetencaoIva.h"
#include "SeedCertificado.h"

#include "platform/fiscal/ChaveAcesso.h"

#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace erp {

using platform::data::DateTime;
using platform::data::Statement;

namespace {

// Our own generator and ranges, so that a seed gives the same rows with every standard
// library (std::uniform_int_distribution is not specified bit for bit).
class Random {
public:
    // Scrambles the seed before use, so that neighbouring seeds such as 1 and 2 start from states
    // far apart. The arithmetic is unsigned and wraps modulo 2^64, which is intended here.
    explicit Random(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // One SplitMix64 step: the state moves on by a fixed odd constant, and a copy of it is mixed
    // by shifts and multiplications. Each call changes the state, so one draw added or removed
    // anywhere changes the rows that are made after it.
    std::uint64_t next()
    {
        // The state itself stays a plain counter and only the copy is mixed. As the constant is
        // odd, the counter runs through all 2^64 values before it repeats.
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The remainder shifts the draw into the range: range(1, 6) takes next() % 6, which is 0 to 5,
    // and adds 1. hi must not be below lo; with hi = lo - 1 the divisor would be zero.
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }   // both included
    // Keeps the upper 53 bits, as many as a double holds exactly, and divides by 2^53, which gives
    // a fraction from 0 up to but not including 1. That fraction is then stretched over lo to hi.
    double real(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }
    // Draws 1 to 100 and compares: chance(6) holds for 1 to 6. A percentage of 0 never holds and
    // 100 always does, but both still use up a draw.
    bool chance(int percent) { return range(1, 100) <= percent; }
    // The list must not be empty, since range(0, -1) would divide by zero. The result refers into
    // the list: when a temporary list is passed, the value has to be copied within the same
    // statement, as the callers here do.
    template <class T> const T& pick(const std::vector<T>& v) { return v[std::size_t(range(0, int(v.size()) - 1))]; }
    // An index by weights.
    int weighted(const std::vector<int>& w)
    {
        // The weights need not add up to 100, only to at least 1. With {45, 25, 18, 12} a draw of
        // 50 leaves 5 after the first weight and -20 after the second, so index 1 is returned. An
        // entry of weight 0 is never chosen, because the rest is still positive when it is
        // reached.
        int total = 0;
        for (int x : w) total += x;
        int r = range(1, total);
        for (std::size_t i = 0; i < w.size(); ++i)
            if ((r -= w[i]) <= 0) return int(i);
        // The draw is at most the total, so with weights of zero or more the loop has already
        // returned; this line gives the function a result on every path.
        return int(w.size()) - 1;
    }

private:
    // The whole state of the generator. Seeder holds one instance and takes all its draws from it,
    // in program order.
    std::uint64_t s_;
};

// Rounds to two decimals, halves away from zero: 1.234 gives 1.23 and -0.125 gives -0.13. Callers
// that scale the argument first and divide afterwards use it to keep more decimals.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// One prepared INSERT; a row is filled by column name and written by insert().
class Table {
public:
    // Builds the statement once from the column list: columns A and B of table T give "INSERT INTO
    // T (A, B) VALUES (:A, :B)". The placeholders stand in the same order as the columns, which is
    // what lets insert() bind by position.
    Table(Connection& conn, const std::string& table, const std::vector<std::string>& columns) : columns_(columns)
    {
        std::string cols, params;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Remembers the position of the column, so that a value set by name lands in the slot
            // that is bound to its placeholder.
            index_[columns[i]] = i;
            cols += (i ? ", " : "") + columns[i];
            params += (i ? ", :" : ":") + columns[i];
        }
        st_ = conn.prepare("INSERT INTO " + table + " (" + cols + ") VALUES (" + params + ")");
        row_.resize(columns.size());
    }
    // Gives the slot of one column in the pending row. A name that is not in the column list
    // throws at once, so a misspelt column stops the seed instead of leaving a null behind.
    Value& operator[](std::string_view column)
    {
        auto it = index_.find(column);
        if (it == index_.end()) throw std::logic_error("seed: no column " + std::string(column));
        return row_[it->second];
    }
    // Binds the pending row and writes it. Columns nobody set go out as null, which the callers
    // rely on: they assign just the fields that apply to the row at hand.
    void insert()
    {
        for (std::size_t i = 0; i < row_.size(); ++i) st_->bind(i, row_[i]);
        st_->execute();
        // Empties the slots after the write. Without this a value set for one invoice, such as its
        // write-off date, would reappear in the next row that leaves the column alone.
        for (Value& v : row_) v = Value();
        ++count_;
    }
    // A whole row in column order.
    void insert(const std::vector<Value>& values)
    {
        // A positional row must name a value for each column, null ones included. The check
        // catches a column added to the list without a value in the row; it can't notice two
        // values that were swapped.
        if (values.size() != row_.size()) throw std::logic_error("seed: wrong value count");
        row_ = values;
        insert();
    }
    int count() const { return count_; }

private:
    std::vector<std::string> columns_;
    // Together with the transparent std::equal_to<> this lets find() take a string_view without
    // building a std::string for each field access. The standard guarantees that a string and a
    // view of the same characters hash alike, so the lookup matches the stored keys.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
    // The prepared statement belongs to this object, so a Table can be moved but not copied.
    std::unique_ptr<Statement> st_;
    std::vector<Value> row_;
    int count_ = 0;
};

// Cuts a list of names at blanks, line breaks and commas. Empty pieces are dropped, so the
// trailing blank in the joined literals of the callers does no harm: "A B, C " gives three names.
std::vector<std::string> split(const char* names)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = names;; ++p) {
        if (*p == ' ' || *p == '\n' || *p == ',' || *p == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            // The terminator is handled like a separator first, so the last name is stored before
            // the loop ends.
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

// ---- documents ------------------------------------------------------------------------------

std::string digits(std::uint64_t v, int width)
{
    // Gives exactly width characters: a short number is padded with zeros on the left, a long one
    // loses its leading digits. digits(42, 5) is "00042" and digits(123456, 4) is "3456".
    std::string s = std::to_string(v);
    return s.size() >= std::size_t(width) ? s.substr(s.size() - std::size_t(width)) : std::string(std::size_t(width) - s.size(), '0') + s;
}

// Check digit by modulus 11: the weights run from 2 up to maxWeight starting at the rightmost
// digit, then begin again at 2. For "12" the sum is 2*2 + 1*3 = 7, and the digit is 11 - 7 = 4.
// The text must hold digits only, since each character is turned into a number by subtracting '0'.
int mod11Digit(const std::string& s, int maxWeight)
{
    int sum = 0, w = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        sum += (*it - '0') * w;
        w = w == maxWeight ? 2 : w + 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return r < 2 ? 0 : 11 - r;
}

// Makes a 14-digit company number from an 8-digit root: the root, branch 0001 and two check
// digits. 11222333 gives 11222333000181.
std::string cnpj(std::uint64_t base8)
{
    std::string s = digits(base8, 8) + "0001";
    s += char('0' + mod11Digit(s, 9));
    // The second check digit is computed over the text that already ends in the first one, so the
    // two steps can't be swapped or merged.
    s += char('0' + mod11Digit(s, 9));
    return s;
}

// Makes an 11-digit personal number from a 9-digit base. The weights fall from left to right and
// end at 2; in the second round the text is one digit longer, so they start at 11 instead of 10.
std::string cpf(std::uint64_t base9)
{
    std::string s = digits(base9, 9);
    for (int k = 0; k < 2; ++k) {
        int sum = 0;
        for (std::size_t i = 0; i < s.size(); ++i) sum += (s[i] - '0') * int(s.size() + 1 - i);
        // Multiplying by 10 before the remainder yields the digit directly, with 10 counting as 0.
        // For base 1 the first sum is 2 and 20 % 11 = 9; the second sum is 3 + 18 = 21 and 210 %
        // 11 = 1, so the number ends in 91.
        const int r = (sum * 10) % 11;
        s += char('0' + (r == 10 ? 0 : r));
    }
    return s;
}

// The 44 digits of an access key: state, year and month, issuer, model, series, number,
// emission form, code and the check digit.
std::string accessKey(int ufCode, const QDate& d, const std::string& issuer, const std::string& model, int serie,
                      std::uint64_t number, int form, std::uint64_t code)
{
    // The parts are 2 + 2 + 2 + 14 + 2 + 3 + 9 + 1 + 8 = 43 characters long before the check
    // digit. The issuer is read as a number, so it must consist of digits, and its leading zeros
    // come back through the padding. The model must have two characters and the emission form one
    // digit, as neither is padded.
    std::string k = digits(std::uint64_t(ufCode), 2) + digits(std::uint64_t(d.year() % 100), 2)
                    + digits(std::uint64_t(d.month()), 2) + digits(std::stoull(issuer), 14) + model
                    + digits(std::uint64_t(serie), 3) + digits(number, 9) + std::to_string(form) + digits(code, 8);
    // The check digit covers the 43 characters before it, with weights 2 to 9, the same rule the
    // company numbers use.
    return k + char('0' + mod11Digit(k, 9));
}

// ---- reference data -------------------------------------------------------------------------

struct State { const char* uf; const char* name; int sefaz; };
// The numeric codes end up in access keys, in the state field of the electronic invoice and in the
// city codes. "EX" stands in the list as a state of its own, so foreign parties need no special
// case when they refer to one.
const std::vector<State> kStates = {
    {"AC", "Acre", 12}, {"AL", "Alagoas", 27}, {"AP", "Amapá", 16}, {"AM", "Amazonas", 13}, {"BA", "Bahia", 29},
    {"CE", "Ceará", 23}, {"DF", "Distrito Federal", 53}, {"ES", "Espírito Santo", 32}, {"GO", "Goiás", 52},
    {"MA", "Maranhão", 21}, {"MT", "Mato Grosso", 51}, {"MS", "Mato Grosso do Sul", 50}, {"MG", "Minas Gerais", 31},
    {"PA", "Pará", 15}, {"PB", "Paraíba", 25}, {"PR", "Paraná", 41}, {"PE", "Pernambuco", 26}, {"PI", "Piauí", 22},
    {"RJ", "Rio de Janeiro", 33}, {"RN", "Rio Grande do Norte", 24}, {"RS", "Rio Grande do Sul", 43},
    {"RO", "Rondônia", 11}, {"RR", "Roraima", 14}, {"SC", "Santa Catarina", 42}, {"SP", "São Paulo", 35},
    {"SE", "Sergipe", 28}, {"TO", "Tocantins", 17}, {"EX", "Exterior", 99}};

// Turns a state's letters into its numeric code by walking the list; letters that are not in it
// give 0.
int sefazOf(const std::string& uf)
{
    for (const State& s : kStates)
        if (uf == s.uf) return s.sefaz;
    return 0;
}

// The id is also the position in kCities plus one. The table has to stay sorted by id without
// gaps, because cityOf() indexes it instead of searching.
struct City { int id; const char* name; const char* uf; const char* cep; };
const std::vector<City> kCities = {
    {1, "Campo Grande", "MS", "79002000"}, {2, "Dourados", "MS", "79800000"}, {3, "Três Lagoas", "MS", "79600000"},
    {4, "Rio Verde", "GO", "75900000"}, {5, "Goiânia", "GO", "74000000"}, {6, "São Paulo", "SP", "01001000"},
    {7, "Campinas", "SP", "13010000"}, {8, "Cuiabá", "MT", "78005000"}, {9, "Uberlândia", "MG", "38400000"},
    {10, "Londrina", "PR", "86010000"}, {11, "Manaus", "AM", "69005000"}, {12, "Porto Alegre", "RS", "90010000"},
    {13, "Asunción", "EX", "00100000"}, {14, "Ciudad del Este", "EX", "00700000"}, {15, "Aquidauana", "MS", "79200000"},
    {16, "Coxim", "MS", "79400000"}, {17, "Jataí", "GO", "75800000"}, {18, "Rondonópolis", "MT", "78700000"}};

// Takes an id from 1 to the size of the list. There is no check for anything else, so city 0,
// which the carriers carry, must not be passed.
const City& cityOf(int id) { return kCities[std::size_t(id - 1)]; }

// Field city is an id of kCities, and pais is 1 for Brazil or 2 for Paraguay, the ids reference()
// writes to the country table. base is the root of the company number. As with the cities, a
// company's code is its position in the list plus one.
struct Company { int code; const char* name; int city; int pais; const char* ramo; std::uint64_t base; };
const std::vector<Company> kCompanies = {
    {1, "FRIGORÍFICO NORVA LTDA - MATRIZ", 1, 1, "FRIG", 11222333},
    {2, "FRIGORÍFICO NORVA LTDA - FILIAL RIO VERDE", 4, 1, "FRIG", 11222334},
    {3, "NORVA HIGIENE E LIMPEZA LTDA", 7, 1, "SOAP", 22333444},
    {4, "NORVA PARAGUAY S.A.", 13, 2, "FRIG", 33444555}};
constexpr int kForeignCompany = 4;   // country 5860: IVA, stamped forms, masked numbers

// A Brazilian company gets a number with check digits; the foreign one gets its eight digits
// followed by six zeros, so that the text is 14 characters long in either case.
std::string companyCnpj(int code)
{
    const Company& c = kCompanies[std::size_t(code - 1)];
    return c.pais == 1 ? cnpj(c.base) : digits(c.base, 8) + "000000";
}

// One shape for suppliers, producers, customers and carriers. The codes lie in separate ranges:
// suppliers from 100, foreign ones from 200, producers from 300, customers from 1000, carriers
// from 1. invoice() subtracts 200 or 300 to derive other keys, so these starting points are part
// of the data. Carriers have no entity, document or city here.
struct Party {
    int code = 0;
    int entity = 0;
    std::string name, doc, uf;
    int city = 0;
};

struct Material {
    int code;
    const char* name;
    const char* unit;
    char kind;              // 'M' material, 'S' service
    // Eight zeros mark a service: the material and its items are then written with a null
    // classification. Codes that begin with 99 are kept on the material but get no row in the
    // classification table.
    const char* ncm;
    // Price of one stock unit. The invoice is priced by purchase unit, so the factor multiplies
    // it: material 101 costs 3.85 each and comes in boxes of 25, which makes 96.25 a box before
    // the random variation.
    double price;
    double ipi;             // rate, 0 when none
    const char* purchaseUnit;
    double factor;          // purchase unit to stock unit
};

// Materials by the category that buys them.
const std::map<int, std::vector<Material>> kMaterials = {
    {1, {{101, "CAIXA DE PAPELÃO ONDULADO 60X40", "UN", 'M', "48191000", 3.85, 0, "CX", 25},
         {102, "FILME PLÁSTICO PVC 38CM", "RL", 'M', "39232190", 42.50, 5, "RL", 1},
         {103, "SAL GROSSO PARA CHARQUE", "KG", 'M', "25010020", 0.92, 0, "SC", 25},
         {104, "ETIQUETA TÉRMICA 100X60", "UN", 'M', "48211000", 0.08, 0, "MIL", 1000},
         {105, "SACO VÁCUO 30X40 ENCOLHÍVEL", "UN", 'M', "39232190", 0.61, 5, "UN", 1},
         {106, "ÓLEO DIESEL S10", "L", 'M', "27101921", 6.19, 0, "L", 1}}},
    {2, {{201, "LUVA NITRÍLICA DE PROTEÇÃO", "PR", 'M', "40151900", 4.20, 0, "PR", 1},
         {202, "BOTA DE PVC BRANCA CANO LONGO", "PR", 'M', "64019200", 39.90, 0, "PR", 1},
         {203, "AVENTAL DE PVC BRANCO", "UN", 'M', "39262000", 18.50, 0, "UN", 1},
         {204, "DETERGENTE ALCALINO CLORADO", "L", 'M', "34022000", 12.70, 0, "GL", 20},
         {205, "PAPEL A4 75G", "UN", 'M', "48025610", 26.90, 0, "UN", 1}}},
    {3, {{301, "SERVIÇO DE MANUTENÇÃO DE CÂMARA FRIA", "SV", 'S', "00000000", 1850.00, 0, "SV", 1},
         {302, "SERVIÇO DE LIMPEZA INDUSTRIAL", "SV", 'S', "00000000", 3200.00, 0, "SV", 1},
         {303, "SERVIÇO DE VIGILÂNCIA PATRIMONIAL", "SV", 'S', "00000000", 9400.00, 0, "SV", 1},
         {304, "ANÁLISE LABORATORIAL MICROBIOLÓGICA", "SV", 'S', "00000000", 380.00, 0, "SV", 1}}},
    {4, {{401, "FRETE SOBRE COMPRAS", "SV", 'S', "00000000", 2600.00, 0, "SV", 1}}},
    {5, {{501, "ENERGIA ELÉTRICA", "KWH", 'M', "27160000", 0.78, 0, "KWH", 1}}},
    {8, {{801, "SERRA DE FITA PARA CARCAÇA", "UN", 'M', "84388090", 4300.00, 10, "UN", 1},
         {802, "FACA DE DESOSSA IMPORTADA", "UN", 'M', "82119100", 96.00, 10, "UN", 1}}},
    {9, {{901, "CARNE BOVINA DESOSSADA CONGELADA", "KG", 'M', "02023000", 24.60, 0, "KG", 1},
         {902, "SEBO BOVINO", "KG", 'M', "15021011", 4.10, 0, "KG", 1}}},
    {10, {{1001, "PALETE DE MADEIRA PBR", "UN", 'M', "44152000", 58.00, 0, "UN", 1},
          {1002, "CAIXA PLÁSTICA RETORNÁVEL", "UN", 'M', "39231090", 31.00, 0, "UN", 1}}},
    {11, {{1101, "COMPLEMENTO DE ICMS", "UN", 'M', "99999999", 350.00, 0, "UN", 1}}},
    {12, {{1201, "BALANÇA RODOVIÁRIA 80T", "UN", 'M', "84238200", 185000.00, 0, "UN", 1},
          {1202, "COMPRESSOR DE AMÔNIA", "UN", 'M', "84183000", 92000.00, 0, "UN", 1}}},
    {14, {{1401, "NOTEBOOK CORPORATIVO", "UN", 'M', "84713012", 6890.00, 0, "UN", 1}}},
    {15, {{1501, "AJUSTE DE ESTOQUE", "UN", 'M', "99999999", 100.00, 0, "UN", 1}}},
};

// The flags are matched to the column names by position and read without a bounds check, so each
// category must list as many values as kCategoryFlags has names, 21 at present. Code and position
// go together here too: invoice() finds a category at code - 1.
struct Category {
    int code;
    const char* name;
    std::vector<int> flags;   // see kCategoryFlags
    const char* model;        // the document model its invoices use
};
// The flags of a category, in this order.
const std::vector<std::string> kCategoryFlags = split(
    "ATIVA UTILIZA_PERMISSAO_USUARIO SERVICOS FRETE ESTOQUE LIVRO_FISCAL CONTA_DEBITO "
    "OBJETO_CUSTO_ITEM_NOTA_ENTRADA DEVOLUCAO IMPRIME_NOTA_DEVOLUCAO REGISTRO_88_GRF IMPORTACAO "
    "NOTA_COMPLEMENTO INFORMAR_EQUIPAMENTO_ITEM REALIZAR_APONTAMENTO_RET_REM VALIDAR_EMISSAO_ORDEM_COMPRA "
    "NOTA_TRANSFERENCIA_ICMS POSSUI_REGIME_ESPECIAL CONTROLE_PATRIMONIAL UTILIZA_QUANTIDADE_CAIXA "
    "SOLICITAR_BOLETIM_OCORRENCIA");
//                                          at pe sv fr es lf cd oc dv im 88 ix cp eq rr vo tr re pa qc bo
const std::vector<Category> kCategories = {
    {1, "COMPRA DE MATERIAIS PARA ESTOQUE", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, "55"},
    {2, "COMPRA PARA USO E CONSUMO", {1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "55"},
    {3, "SERVIÇOS TOMADOS", {1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "01"},
    {4, "FRETE SOBRE COMPRAS", {1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "57"},
    {5, "ENERGIA ELÉTRICA", {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "06"},
    {6, "DEVOLUÇÃO DE CLIENTES", {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "55"},
    {7, "COMPRA DE GADO - PRODUTOR RURAL", {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "55"},
    {8, "IMPORTAÇÃO", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "55"},
    {9, "TRANSFERÊNCIA ENTRE FILIAIS", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "55"},
    {10, "RETORNO DE REMESSA", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "55"},
    {11, "COMPLEMENTO DE ICMS", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "55"},
    {12, "AQUISIÇÃO DE ATIVO IMOBILIZADO", {1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0}, "55"},
    {13, "COMPRAS ANTIGAS (DESATIVADA)", {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "55"},
    {14, "COMPRAS DA DIRETORIA", {1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "55"},
    {15, "AJUSTES DE INVENTÁRIO", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "01"},
    {16, "COMPRAS LOCAIS (PARAGUAI)", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "01"},
};
// These codes repeat those in kCategories and steer the choice of party, operation code and items.
// Renumbering a category means changing the constant as well as the plain numbers that the plans
// and item functions compare with.
constexpr int kReturnCategory = 6, kCattleCategory = 7, kTransferCategory = 9, kRemittanceCategory = 10,
              kDirectorsCategory = 14, kAdjustCategory = 15, kForeignCategory = 16;

// A null username is a person without a login: USERNAME stays null and no company access is
// written. The rights are four values of 0 or 1 in the order given below.
struct User { int code; const char* name; const char* username; std::array<int, 4> rights; std::vector<int> companies; };
// rights: ALTERAR_VALOR_NOTA PERMITE_EXCLUIR_DISTRIB_FIN ALTERAR_DISTRIBUICAO CTE_PERMITIR_FATURAR
const std::vector<User> kUsers = {
    {1, "ADMINISTRADOR DO SISTEMA", "NORVA$ADMIN", {1, 1, 1, 1}, {1, 2, 3, 4}},
    {2, "CARLOS EDUARDO LIMA", "CARLOS.LIMA", {1, 0, 1, 1}, {1, 2}},
    {3, "MARIA APARECIDA SOUZA", "MARIA.SOUZA", {0, 0, 0, 0}, {1}},
    {4, "JOÃO PAULO PEREIRA", "JOAO.PEREIRA", {0, 1, 0, 0}, {2, 3}},
    {5, "ROSANGELA MARTINS", nullptr, {0, 0, 0, 0}, {}}};

// ---- the generator --------------------------------------------------------------------------

// What kind of invoice to make. Situation 'B' is a closed invoice whose divergences were
// written off ('F' with DATA_BAIXA_DIVERGENCIA).
struct Plan {
    // The origin selects the way the invoice is built: 'D' is a customer return, 'F' and 'E' are
    // cattle entries from producers, 'R' and 'A' go with the remittance and adjustment categories,
    // and 'M' covers the rest. 'D', 'F' and 'E' carry an electronic invoice issued by the company
    // itself.
    char origin = 'M';
    char situation = 'F';
    int company = 1;
    int category = 1;
    // Age of the entry date, counted back from the seeder's day. The issue date lies a further 0
    // to 4 days back.
    int daysAgo = 0;
    // Set when a supplier's electronic invoice is to be stored as well, with its items linked to
    // those of the entry.
    bool thirdPartyNfe = false;
    // Takes effect only when an electronic invoice is written for the plan, since the letters
    // refer to its key.
    int correctionLetters = 0;
    int historyRows = 0;
    // Goes into the access key and the electronic invoice of the company's own documents. Those of
    // third parties are written with form 1 whatever stands here.
    int emissionForm = 1;
};

// Builds the base data in one pass. Its lists of parties, budgets and cost objects are filled
// while the registries are written and read back when invoices are made, and its counters hold the
// last key given out per table.
class Seeder {
public:
    // Without a valid date the current one is taken. For the same rows on another day, both the
    // seed and the date have to be given, as the invoice dates count back from it.
    Seeder(Connection& conn, const SeedOptions& o)
        : conn_(conn), rnd_(o.seed), today_(o.today.isValid() ? o.today : QDate::currentDate()), n_(o.invoices)
    {
    }

    // The order is fixed by the data: invoices() draws budgets and cost objects from reference()
    // and partners from parties(), and continueSequences() needs the final counters. Run earlier,
    // invoices() would pick from empty lists.
    void run()
    {
        reference();
        parties();
        invoices();
        continueSequences();
    }

private:
    Connection& conn_;
    Random rnd_;
    QDate today_;
    int n_;

    // The positions in these lists matter: invoice() takes particular suppliers by index, for
    // example 13 to 15 for energy. They are filled in the order of the name tables in parties().
    std::vector<Party> suppliers_, foreignSuppliers_, producers_, customers_, carriers_;
    std::map<int, std::vector<int>> propertiesOf_;   // producer code -> rural properties
    std::map<int, int> nextNumber_;                  // company -> next own document number
    // Budgets and cost objects an invoice may use. The inactive ones and the non-financial budget
    // are written to the database but left out of these lists.
    std::vector<int> empenhos_, costObjects_;

    // Last key used in each table. They are raised before use, so the first key is 1, and
    // continueSequences() starts the database sequences one above the final value.
    int ids_nota_ = 0, ids_item_ = 0, ids_cce_ = 0, ids_hist_ = 0, ids_div_ = 0, ids_dev_ = 0, ids_dev_nota_ = 0,
        ids_dev_item_ = 0, ids_especie_ = 0, ids_boletim_ = 0, ids_ordem_gado_ = 0;
    // Tables the hand-made records share.
    GeneratedKeys ids_nf_{kept_keys::kNotaFiscal}, ids_item_nf_{kept_keys::kItemNota}, ids_saida_{kept_keys::kNotaSaida},
        ids_pedido_{kept_keys::kPedido}, ids_ordem_{kept_keys::kOrdemCompra};

    // Counts back from the seeder's day, with the hour as a fraction of a day: day(2, 6) is two
    // days ago at 06:00. A negative count lies ahead, which the validity dates use.
    DateTime day(int daysAgo, double hours = 0) const
    {
        return DateTime{DateTime::fromQDate(today_.addDays(-daysAgo)).days + hours / 24.0};
    }

    void exec(const std::string& sql) { conn_.execute(sql); }

    // ---- fixed registries -------------------------------------------------------------------

    void reference()
    {
        // The ids 1 and 2 are those that kCompanies carries in its country field.
        Table pais(conn_, "NORVA_FIS.PAIS", {"ID_PAIS", "CODIGO_PAIS", "NOME"});
        pais.insert({1, 1058, "BRASIL"});
        pais.insert({2, 5860, "PARAGUAI"});

        Table estado(conn_, "NORVA_MAT.ESTADO", {"UF", "NOME", "CODIGO_ORGAO_SEFAZ", "FUSO_HORARIO"});
        for (const State& s : kStates)
            estado.insert({s.uf, s.name, s.sefaz, std::string(s.uf) == "MS" || std::string(s.uf) == "MT" ? -4 : -3});

        Table cidade(conn_, "NORVA_FIN.CIDADE", {"ID_CIDADE", "DESCRICAO", "UF", "CODIGO_IBGE"});
        Table cep(conn_, "NORVA_FIN.CEP", {"CEP", "ID_CIDADE", "LOGRADOURO", "BAIRRO"});
        for (const City& c : kCities) {
            // The city code is made up from the state's numeric code and the city id: city 1 in MS
            // gives 50 * 100000 + 1 = 5000001. Foreign cities have none and stay null.
            cidade.insert({c.id, c.name, c.uf, std::string(c.uf) == "EX" ? Value() : Value(sefazOf(c.uf) * 100000 + c.id)});
            // One postcode per city, the same that the rural properties take from cityOf(), so an
            // address found by postcode leads back to its city.
            cep.insert({c.cep, c.id, "RUA PRINCIPAL", "CENTRO"});
        }

        Table empresa(conn_, "NORVA_FIS.EMPRESA",
                      split("CODIGO_EMPRESA RAZAO_SOCIAL NOME_FANTASIA CGC INSCRICAO_ESTADUAL UF ID_CIDADE ID_PAIS "
                            "RAMO_ATIVIDADE INCIDE_IPI DEDUZ_ICMS_PIS DEDUZ_ICMS_COFINS DEDUZ_FECP_BASE_PIS "
                            "DEDUZ_FECP_BASE_COFINS EXIGE_BENEFICIO_FISCAL_ICMS"));
        for (const Company& c : kCompanies) {
            const bool br = c.pais == 1;
            // The state registration is a number derived from the company code and padded to nine
            // digits, for company 1 "028307919"; the foreign company has none. The tax switches
            // differ between companies: IPI for 3, the ICMS deductions for 1 and the benefit
            // requirement for 2.
            empresa.insert({c.code, c.name, br ? "NORVA" : "NORVA PY", companyCnpj(c.code),
                            br ? Value(digits(28300000ull + std::uint64_t(c.code) * 7919, 9)) : Value(),
                            cityOf(c.city).uf, c.city, c.pais, c.ramo, c.code == 3 ? 1 : 0, c.code == 1 ? 1 : 0,
                            c.code == 1 ? 1 : 0, 0, 0, c.code == 2 ? 1 : Value()});
        }
        Table filial(conn_, "NORVA_FIS.FILIAL", {"CODIGO_EMPRESA", "CODIGO_EMPRESA_FILIAL"});
        filial.insert({1, 2});

        // The three codes are used by number in invoice(): 3 for the foreign company, 2 for
        // imports, 1 for the other invoices.
        Table indice(conn_, "NORVA_FIN.INDICE", {"CODIGO_INDICE", "DESCRICAO", "SIGLA"});
        indice.insert({1, "REAL", "R$"});
        indice.insert({2, "DÓLAR AMERICANO", "US$"});
        indice.insert({3, "GUARANI", "G"});

        Table modelo(conn_, "NORVA_FIS.MODELO_DOCUMENTO_EFD", {"ID_MODELO_DOCUMENTO_EFD", "CODIGO", "DESCRICAO", "ELETRONICO"});
        const std::vector<std::array<const char*, 3>> models = {
            {"01", "NOTA FISCAL, MODELO 1/1A", "0"}, {"04", "NOTA FISCAL DE PRODUTOR", "0"},
            {"06", "NOTA FISCAL/CONTA DE ENERGIA ELÉTRICA", "0"}, {"07", "NOTA FISCAL DE SERVIÇO DE TRANSPORTE", "0"},
            {"21", "NOTA FISCAL DE SERVIÇO DE COMUNICAÇÃO", "0"}, {"22", "NOTA FISCAL DE SERVIÇO DE TELECOMUNICAÇÃO", "0"},
            {"28", "NOTA FISCAL/CONTA DE FORNECIMENTO DE GÁS CANALIZADO", "0"},
            {"29", "NOTA FISCAL/CONTA DE FORNECIMENTO DE ÁGUA CANALIZADA", "0"},
            {"55", "NOTA FISCAL ELETRÔNICA", "1"}, {"57", "CONHECIMENTO DE TRANSPORTE ELETRÔNICO", "1"},
            {"65", "NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", "1"}};
        // The id is the position in the list plus one. modelId() repeats the same order, and the
        // energy category refers to id 3 directly, so a model may be added at the end of both
        // lists but not in between.
        for (std::size_t i = 0; i < models.size(); ++i)
            modelo.insert({int(i + 1), models[i][0], models[i][1], std::stoi(models[i][2])});

        // The third value, CODIGO_TIPO_TRIBUTACAO, is what the tax routines reduce to a line kind:
        // 1 and 2 become 1, 3 and 4 become 2, higher ones 3. So "020" with type 2 counts as taxed
        // like "000", "041" with type 4 falls in kind 2 and "051" with type 5 in kind 3.
        Table st(conn_, "NORVA_FIS.SITUACAO_TRIBUTARIA",
                 split("CODIGO_SITUACAO_TRIBUTARIA DESCRICAO CODIGO_TIPO_TRIBUTACAO SUBSTITUICAO_TRIBUTARIA "
                       "CODIGO_TIPO_REDUCAO DIFERIMENTO TRIBUTACAO_MONOFASICA"));
        st.insert({"000", "TRIBUTADA INTEGRALMENTE", 1, 0, 0, 0, 0});
        st.insert({"002", "TRIBUTAÇÃO MONOFÁSICA PRÓPRIA SOBRE COMBUSTÍVEIS", 1, 0, 0, 0, 1});
        st.insert({"010", "TRIBUTADA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA", 1, 1, 0, 0, 0});
        st.insert({"015", "TRIBUTAÇÃO MONOFÁSICA PRÓPRIA E COM RESPONSABILIDADE PELA RETENÇÃO", 1, 0, 0, 0, 1});
        st.insert({"020", "COM REDUÇÃO DE BASE DE CÁLCULO", 2, 0, 1, 0, 0});
        st.insert({"040", "ISENTA", 3, 0, 0, 0, 0});
        st.insert({"041", "NÃO TRIBUTADA", 4, 0, 0, 0, 0});
        st.insert({"051", "DIFERIMENTO", 5, 0, 0, 1, 0});
        st.insert({"053", "TRIBUTAÇÃO MONOFÁSICA SOBRE COMBUSTÍVEIS COM RECOLHIMENTO DIFERIDO", 5, 0, 0, 1, 1});
        st.insert({"060", "ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA", 6, 0, 0, 0, 0});
        st.insert({"061", "TRIBUTAÇÃO MONOFÁSICA SOBRE COMBUSTÍVEIS COBRADA ANTERIORMENTE", 6, 0, 0, 0, 1});
        st.insert({"090", "OUTRAS", 7, 0, 0, 0, 0});

        // The items written below use "00" when they carry an IPI rate and "49" otherwise.
        Table ipi(conn_, "NORVA_FIS.SITUACAO_TRIBUTARIA_IPI", {"CODIGO_SITUACAO_IPI", "DESCRICAO", "CODIGO_TIPO_TRIBUTACAO", "OPERACAO"});
        ipi.insert({"00", "ENTRADA COM RECUPERAÇÃO DE CRÉDITO", 1, "E"});
        ipi.insert({"02", "ENTRADA ISENTA", 3, "E"});
        ipi.insert({"03", "ENTRADA NÃO TRIBUTADA", 4, "E"});
        ipi.insert({"49", "OUTRAS ENTRADAS", 7, "E"});
        ipi.insert({"50", "SAÍDA TRIBUTADA", 1, "S"});

        // materialItems() chooses "50" for entries with credit and "70" for the rest, return items
        // use "70" and cattle uses "73".
        Table pis(conn_, "NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
                  {"CODIGO_SITUACAO_PIS_COFINS", "DESCRICAO", "CODIGO_TIPO_TRIBUTACAO", "PERMITE_PESSOA_FISICA",
                   "INCIDE_CUSTO_MEDIO", "OPERACAO", "TRIBUTADO_ALIQUOTA_ZERO"});
        pis.insert({"50", "OPERAÇÃO COM DIREITO A CRÉDITO - RECEITA TRIBUTADA NO MERCADO INTERNO", 1, 0, 0, "E", 0});
        pis.insert({"70", "OPERAÇÃO DE AQUISIÇÃO SEM DIREITO A CRÉDITO", 2, 1, 1, "E", 0});
        pis.insert({"73", "OPERAÇÃO DE AQUISIÇÃO A ALÍQUOTA ZERO", 3, 1, 1, "E", 1});
        pis.insert({"98", "OUTRAS OPERAÇÕES DE ENTRADA", 2, 1, 1, "E", 0});

        // Codes 1 to 4 are the results of baseCredito(), so they have to exist for the operation
        // codes and the items that refer to them.
        Table base(conn_, "NORVA_FIS.BASE_CREDITO_PIS_COFINS", {"CODIGO_CREDITO", "DESCRICAO"});
        base.insert({1, "AQUISIÇÃO DE BENS PARA REVENDA"});
        base.insert({2, "AQUISIÇÃO DE BENS UTILIZADOS COMO INSUMO"});
        base.insert({3, "AQUISIÇÃO DE SERVIÇOS UTILIZADOS COMO INSUMO"});
        base.insert({4, "ENERGIA ELÉTRICA E TÉRMICA"});
        base.insert({14, "ARMAZENAGEM DE MERCADORIA E FRETE NA OPERAÇÃO DE VENDA"});
        // 101 goes with domestic operation codes and 108 with those of imports, both in the table
        // of operation codes below and on the items.
        Table tipo(conn_, "NORVA_FIS.TIPO_CREDITO_PIS_COFINS", {"CODIGO_CREDITO", "DESCRICAO"});
        tipo.insert({101, "ALÍQUOTA BÁSICA - RECEITA TRIBUTADA NO MERCADO INTERNO"});
        tipo.insert({106, "PRESUMIDO DA AGROINDÚSTRIA"});
        tipo.insert({108, "IMPORTAÇÃO"});

        Table ncm(conn_, "NORVA_FIS.CLASSIFICACAO_FISCAL", {"ID_CLASSIFICACAO_FISCAL", "CODIGO_NCM", "DESCRICAO"});
        std::map<std::string, int> ncms;
        auto addNcm = [&](const std::string& code, const std::string& d) {
            // Several materials share a classification, so a code already present is skipped and
            // the first description wins.
            if (ncms.count(code)) return;
            // The right side of an assignment is evaluated first, so the size is taken before the
            // new code enters the map: the first code gets 1, the second 2.
            ncms[code] = int(ncms.size()) + 1;
            ncm.insert({ncms[code], code, d});
        };
        // These three come before the materials so that they get ids 1, 2 and 3. products() refers
        // to 2 for meat and 3 for soap by number.
        addNcm("01022990", "OUTROS BOVINOS VIVOS");
        addNcm("02013000", "CARNES DESOSSADAS DE BOVINO, FRESCAS OU REFRIGERADAS");
        addNcm("34011190", "SABÕES DE TOUCADOR");
        for (const auto& [cat, mats] : kMaterials)
            for (const Material& m : mats)
                if (std::string(m.ncm).rfind("99", 0) != 0 && std::string(m.ncm) != "00000000") addNcm(m.ncm, m.name);

        Table unidade(conn_, "NORVA_MAT.UNIDADE_MEDIDA", {"CODIGO_UNIDADE_MEDIDA", "DESCRICAO"});
        // The list has to cover the stock and purchase units of kMaterials, and "CB", the unit in
        // which cattle is counted.
        for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{
                 {"UN", "UNIDADE"}, {"KG", "QUILOGRAMA"}, {"CX", "CAIXA"}, {"L", "LITRO"}, {"GL", "GALÃO"},
                 {"SC", "SACO"}, {"RL", "ROLO"}, {"PR", "PAR"}, {"MIL", "MILHEIRO"}, {"SV", "SERVIÇO"},
                 {"KWH", "QUILOWATT-HORA"}, {"CB", "CABEÇA"}, {"TON", "TONELADA"}})
            unidade.insert({c, d});

        Table material(conn_, "NORVA_MAT.MATERIAL",
                       {"CODIGO_MATERIAL", "NOME_MATERIAL", "CODIGO_UNIDADE_MEDIDA", "TIPO_MATERIAL", "NCM", "UTILIZA_LOTE_VALIDADE"});
        Table conversao(conn_, "NORVA_MAT.CONVERSAO_UNIDADE", {"CODIGO_MATERIAL", "UNIDADE_MEDIDA_CONVERSAO", "FATOR_CONVERSAO"});
        Table equivalente(conn_, "NORVA_MAT.UNIDADE_EQUIVALENTE", {"CODIGO_MATERIAL", "CODIGO_UNIDADE_MEDIDA"});
        for (const auto& [cat, mats] : kMaterials)
            for (const Material& m : mats) {
                // The kind is a single character and is passed as a string, so that it is stored
                // as a letter and not as a character code. Lot and validity control is switched on
                // for the materials of category 9 and for material 204.
                material.insert({m.code, m.name, m.unit, std::string(1, m.kind), std::string(m.ncm) == "00000000" ? Value() : Value(m.ncm),
                                 cat == 9 || m.code == 204 ? "S" : "N"});
                // Each material converts to its own stock unit at 1, and to its purchase unit when
                // that differs. Material 101 gets two rows, UN at 1 and CX at 25; material 102 has
                // RL in both roles and gets one.
                conversao.insert({m.code, m.unit, 1});
                if (std::string(m.purchaseUnit) != m.unit) conversao.insert({m.code, m.purchaseUnit, m.factor});
                equivalente.insert({m.code, m.unit});
            }

        Table almox(conn_, "NORVA_MAT.ALMOXARIFADO", {"CODIGO_ALMOXARIFADO", "NOME_ALMOXARIFADO", "CODIGO_EMPRESA"});
        for (const Company& c : kCompanies) {
            // The warehouse code is the company code times ten plus 1, 2 or 3, so company 2 owns
            // 21, 22 and 23. The item functions rebuild these codes with the same formula.
            almox.insert({c.code * 10 + 1, "ALMOXARIFADO CENTRAL", c.code});
            almox.insert({c.code * 10 + 2, "ALMOXARIFADO DE MANUTENÇÃO", c.code});
            almox.insert({c.code * 10 + 3, "ESTOQUE DE EMBALAGENS", c.code});
        }

        Table cfop(conn_, "NORVA_MAT.NATUREZA_OPERACAO",
                   {"SEQUENCIAL_NATUREZA_OPERACAO", "CODIGO_NATUREZA_OPERACAO", "NOME", "TIPO_NATUREZA", "OPERACAO"});
        Table baseCfop(conn_, "NORVA_FIS.BASE_CREDITO_CFOP", {"CODIGO_NATUREZA_OPERACAO", "CODIGO_BASE_CREDITO"});
        Table tipoCfop(conn_, "NORVA_FIS.TIPO_CREDITO_CFOP", {"CODIGO_NATUREZA_OPERACAO", "CODIGO_TIPO_CREDITO"});
        const std::vector<std::pair<int, const char*>> natures = {
            {101, "COMPRA PARA INDUSTRIALIZAÇÃO"}, {102, "COMPRA PARA COMERCIALIZAÇÃO"},
            {152, "TRANSFERÊNCIA PARA COMERCIALIZAÇÃO"}, {202, "DEVOLUÇÃO DE VENDA DE MERCADORIA"},
            {253, "COMPRA DE ENERGIA ELÉTRICA POR ESTABELECIMENTO INDUSTRIAL"},
            {353, "AQUISIÇÃO DE SERVIÇO DE TRANSPORTE POR ESTABELECIMENTO COMERCIAL"},
            {551, "COMPRA DE BEM PARA O ATIVO IMOBILIZADO"}, {556, "COMPRA DE MATERIAL PARA USO OU CONSUMO"},
            {916, "RETORNO DE MERCADORIA REMETIDA PARA CONSERTO OU REPARO"}, {933, "AQUISIÇÃO DE SERVIÇO TRIBUTADO PELO ISSQN"},
            {949, "OUTRA ENTRADA NÃO ESPECIFICADA"}};
        // Running key over both loops below, so that the sales operations go on where the entries
        // stop.
        int seq = 0;
        for (int prefix : {1, 2, 3})
            for (const auto& [base3, name] : natures) {
                // For imports only the five codes that cfopFor() can produce for a foreign party
                // are written: 3101, 3102, 3551, 3556 and 3949.
                if (prefix == 3 && base3 != 101 && base3 != 102 && base3 != 551 && base3 != 556 && base3 != 949) continue;
                // The first digit tells where the party is and the last three what the operation
                // is: 1 is the same state, 2 another state, 3 abroad. Prefix 2 with 556 gives
                // 2556.
                const int code = prefix * 1000 + base3;
                cfop.insert({++seq, code, name, prefix == 1 ? "DE" : prefix == 2 ? "FE" : "EI", "E"});
                // Uses the function that also fills the credit base of the items, so the item and
                // the table agree for the same operation code.
                baseCfop.insert({code, baseCredito(base3)});
                tipoCfop.insert({code, prefix == 3 ? 108 : 101});
            }
        // Two outgoing operations, 5101 and 6101. They get no credit rows, as those are written
        // for entries.
        for (int prefix : {5, 6})
            cfop.insert({++seq, prefix * 1000 + 101, "VENDA DE PRODUÇÃO DO ESTABELECIMENTO", prefix == 5 ? "DE" : "FE", "S"});

        // The column list is four fixed names followed by the flags, so a name added to
        // kCategoryFlags becomes a column here, and the rows below fill it by name.
        Table categoria(conn_, "NORVA_MAT.CATEGORIA_NOTA_ENTRADA", [] {
            std::vector<std::string> c = {"SEQUENCIAL_CATEGORIA_ENTRADA", "DESCRICAO", "ATUALIZA_ESTOQUE_ENTRADA", "ID_MODELO_DOCUMENTO_EFD"};
            c.insert(c.end(), kCategoryFlags.begin(), kCategoryFlags.end());
            return c;
        }());
        for (const Category& c : kCategories) {
            categoria["SEQUENCIAL_CATEGORIA_ENTRADA"] = c.code;
            categoria["DESCRICAO"] = c.name;
            // Transfers, services and energy don't move stock on entry; the other categories do.
            categoria["ATUALIZA_ESTOQUE_ENTRADA"] = c.code == kTransferCategory || c.code == 3 || c.code == 5 ? "N" : "S";
            // Energy bills are tied to document model 3, which is "06" in the list above. Other
            // categories leave the model open.
            categoria["ID_MODELO_DOCUMENTO_EFD"] = c.code == 5 ? Value(3) : Value();
            for (std::size_t f = 0; f < kCategoryFlags.size(); ++f) categoria[kCategoryFlags[f]] = c.flags[f];
            categoria.insert();
        }
        // Permissions are given for categories 12 and 14, the two whose UTILIZA_PERMISSAO_USUARIO
        // flag is set.
        Table catUser(conn_, "NORVA_MAT.CATEGORIA_ENTRADA_USUARIO", {"SEQUENCIAL_CATEGORIA_ENTRADA", "USUARIO"});
        catUser.insert({12, "NORVA$ADMIN"});
        catUser.insert({12, "CARLOS.LIMA"});
        catUser.insert({kDirectorsCategory, "NORVA$ADMIN"});

        Table modal(conn_, "NORVA_MAT.MODALIDADE_TRANSPORTE",
                    {"ID_MODALIDADE_TRANSPORTE", "CODIGO_MODALIDADE_TRANSPORTE", "DESCRICAO_MODALIDADE_TRANSP", "UTILIZA_PLACA"});
        // Only road transport asks for a plate. The invoices that get a carrier use this mode and
        // fill the plate.
        modal.insert({1, 1, "RODOVIÁRIO", 1});
        modal.insert({2, 2, "FERROVIÁRIO", 0});
        modal.insert({3, 3, "AÉREO", 0});
        modal.insert({4, 4, "AQUAVIÁRIO", 0});

        Table param(conn_, "NORVA_MAT.NOTA_ENTRADA_PARAMETROS", {"CODIGO_EMPRESA", "MASCARA_NUMERO_DOCUMENTO"});
        // The number mask depends on the country of the company: the Paraguayan one has groups of
        // 3, 3 and 7 digits, the others a null mask.
        for (const Company& c : kCompanies) param.insert({c.code, c.pais == 2 ? Value("000-000-0000000") : Value()});
        // E-document mode per company: the matrix and its branch work with the fiscal
        // components, company 3 through the document server, company 4 has no parameters.
        Table paramNfe(conn_, "NORVA_NFE.PARAMETROS", {"CODIGO_EMPRESA", "MENSAGEIRO"});
        paramNfe.insert({1, "N"});
        paramNfe.insert({2, "N"});
        paramNfe.insert({3, "M"});
        Table paramMat(conn_, "NORVA_MAT.PARAMETRO_MATERIAIS", {"CODIGO_EMPRESA", "CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"});
        paramMat.insert({1, 3, 5});
        paramMat.insert({2, 3, 4});
        paramMat.insert({3, 2, 9});
        // Company 4 has no sales parameters on purpose.
        Table paramVen(conn_, "NORVA_VEN.PARAMETROS",
                       split("CODIGO_EMPRESA SERIE_MATERIA_PRIMA ESPECIE_MATERIA_PRIMA CONTROLA_NUMERACAO_NOTA "
                             "ESPECIE_DEVOLUCAO_SAIDA SERIE_DEVOLUCAO_SAIDA FECHAMENTO_FRETE_FATURAMENTO "
                             "GERA_DESC_TIT_ACORDO_COMERCIAL SERIE_NFE_ENT_PRODUTOR_RURAL SERIE_NFE_SAI_PRODUTOR_RURAL "
                             "ESPECIE_NFE_ENT_PRODUTOR_RURAL ESPECIE_NFE_SAI_PRODUTOR_RURAL LIMITE_QUEBRA_PESO VERSAO_XML_NFE"));
        // The series agree with the invoices made later: 2 for producer entries and 1 for returns.
        // Company 3 leaves the layout version null while the other two have it.
        for (int c : {1, 2, 3})
            paramVen.insert({c, "2", "NFE", 1, "NFE", "1", 0, 0, "2", "3", "NFE", "NFE", 0.5, c == 3 ? Value() : Value("4.00")});

        Table empenho(conn_, "NORVA_GER.EMPENHO", {"CODIGO_EMPENHO", "DESCRICAO", "ATIVO", "TIPO_EMPENHO_FINANCEIRO"});
        const std::vector<const char*> budgets = {"MANUTENÇÃO INDUSTRIAL", "MATERIAL DE CONSUMO", "SERVIÇOS DE TERCEIROS",
                                                  "ENERGIA E UTILIDADES", "FRETES E CARRETOS", "TECNOLOGIA DA INFORMAÇÃO",
                                                  "INVESTIMENTOS", "SEGURANÇA DO TRABALHO"};
        for (std::size_t i = 0; i < budgets.size(); ++i) {
            // Budget codes run from 3101. The one at position 6, code 3107, is written as
            // non-financial and kept out of empenhos_, so no invoice is charged to it.
            const int code = 3101 + int(i);
            empenho.insert({code, budgets[i], 1, i == 6 ? 0 : 1});
            if (i != 6) empenhos_.push_back(code);
        }
        // An inactive budget, present in the table but absent from the list the invoices draw
        // from. Cost object 99 further down is handled the same way.
        empenho.insert({3199, "DESPESAS ANTIGAS", 0, 1});
        Table objeto(conn_, "NORVA_GER.OBJETO_CUSTO", {"CODIGO_OBJETO_CUSTO", "DESCRICAO", "ATIVO"});
        const std::vector<const char*> objects = {"ABATE", "DESOSSA", "CÂMARA FRIA", "EXPEDIÇÃO", "GRAXARIA",
                                                  "ADMINISTRAÇÃO", "CURRAIS", "CALDEIRA"};
        for (std::size_t i = 0; i < objects.size(); ++i) {
            objeto.insert({int(i + 1), objects[i], 1});
            costObjects_.push_back(int(i + 1));
        }
        objeto.insert({99, "SETOR DESATIVADO", 0});
        Table conta(conn_, "NORVA_FIS.CONTA_CONTABIL",
                    {"CODIGO_CONTA_CONTABIL", "CODIGO_EMPRESA", "CONTA", "DESCRICAO", "CODIGO_CONTA_PAI", "CENTRO_CUSTO"});
        Table contaObjeto(conn_, "NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO", {"CODIGO_CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO"});
        // The parent of the accounts that follow; they refer to it by id 1, so it's written first.
        conta.insert({1, 1, 3, "DESPESAS OPERACIONAIS", Value(), 0});
        for (std::size_t i = 0; i < budgets.size(); ++i) {
            const int id = int(i) + 2;
            // The account number equals the budget code, 3101 onwards, while the id starts at 2.
            // Positions 0, 3 and 6 are not cost centres and get no cost objects.
            conta.insert({id, 1, 3101 + int(i), budgets[i], 1, i % 3 == 0 ? 0 : 1});
            if (i % 3 != 0) {
                // Links the account to one cost object, and for odd positions to a second one
                // three places further on, wrapping at the end of the list. Position 5 has account
                // id 7 and gets objects 6 and 1.
                contaObjeto.insert({id, int(i % objects.size()) + 1});
                if (i % 2) contaObjeto.insert({id, int((i + 3) % objects.size()) + 1});
            }
        }

        Table dominioUser(conn_, "NORVA.USUARIO_EMPRESA", {"USUARIO", "CODIGO_EMPRESA"});
        Table func(conn_, "NORVA_RH.FUNCIONARIO",
                   split("CODIGO_FUNCIONARIO NOME USERNAME ID_ENTIDADE ATIVO ALTERAR_VALOR_NOTA "
                         "PERMITE_EXCLUIR_DISTRIB_FIN ALTERAR_DISTRIBUICAO CTE_PERMITIR_FATURAR"));
        Table objFunc(conn_, "NORVA_GER.OBJETO_CUSTO_FUNCIONARIO", {"CODIGO_OBJETO_CUSTO", "CODIGO_FUNCIONARIO"});
        Table entidade(conn_, "NORVA_VEN.ENTIDADE", {"ID_ENTIDADE", "CODIGO_ENTIDADE", "NOME", "CGC_CPF", "TIPO_ENTIDADE", "SIMPLES_NACIONAL"});
        for (const User& u : kUsers) {
            // User entities start above 9000, clear of the partner entities, which parties()
            // numbers from 1 in the same table.
            const int ent = 9000 + u.code;
            entidade.insert({ent, ent, u.name, cpf(400000000ull + std::uint64_t(u.code) * 1237), "F", 0});
            // User 3 gets a null in the last right instead of 0, so both ways of not having a
            // right occur in the data.
            func.insert({u.code, u.name, u.username ? Value(u.username) : Value(), ent, 1, u.rights[0], u.rights[1],
                         u.rights[2], u.code == 3 ? Value() : Value(u.rights[3])});
            if (u.username)
                for (int c : u.companies) dominioUser.insert({u.username, c});
            // User 1 is linked to all cost objects, users 2 to 4 to three each and user 5 to none.
            const int objs = u.code == 1 ? int(costObjects_.size()) : u.code <= 4 ? 3 : 0;
            // The start shifts with the user code, so the sets overlap without being equal: user 2
            // gets objects 3, 4 and 5, user 3 gets 4, 5 and 6. The remainder keeps the index
            // inside the list.
            for (int k = 0; k < objs; ++k) objFunc.insert({costObjects_[std::size_t((k + u.code) % costObjects_.size())], u.code});
        }

        Table especie(conn_, "NORVA_PEC.ESPECIE_GADO", {"ID_ESPECIE_GADO", "DESCRICAO"});
        // cattleItems() carries the same ids and names in a list of its own; the two have to stay
        // in step.
        for (auto [id, d] : std::vector<std::pair<int, const char*>>{{1, "BOI"}, {2, "VACA"}, {3, "NOVILHA"}, {4, "BEZERRO"}, {5, "TOURO"}})
            especie.insert({id, d});
    }

    // ---- suppliers, customers, producers, carriers ------------------------------------------

    void parties()
    {
        Table entidade(conn_, "NORVA_VEN.ENTIDADE", {"ID_ENTIDADE", "CODIGO_ENTIDADE", "NOME", "CGC_CPF", "TIPO_ENTIDADE", "SIMPLES_NACIONAL"});
        Table fornecedor(conn_, "NORVA_MAT.FORNECEDOR",
                         split("CODIGO_FORNECEDOR RAZAO_SOCIAL NOME_FANTASIA CGC CGC_MATRIZ UF ID_CIDADE ID_ENTIDADE "
                               "FORMA_CALCULO_DIFAL LIMINAR_EXCLUIR_ICMS_BASE_PIS NATUREZA_ESTABELECIMENTO"));
        Table cliente(conn_, "NORVA_FIN.CLIENTE",
                      split("CODIGO_CLIENTE RAZAO_SOCIAL NOME_FANTAZIA CGC UF ID_CIDADE ID_ENTIDADE BENEFICIO_PIS_COFINS "
                            "SUFRAMA DATA_VALIDADE_SUFRAMA CONSUMIDOR_FINAL ORGAO_PUBLICO"));
        // One counter for the entities of suppliers, producers and customers alike, since they
        // share one table.
        int entity = 1;

        // The order is relied upon by invoice(): 0 to 7 sell goods, 8 to 11 services, 12 freight,
        // 13 to 15 energy for three states, 17 and 18 fixed assets, 19 serves the directors'
        // category and 21 the transfers. New names belong at the end.
        const std::vector<std::pair<const char*, int>> supplierNames = {
            {"EMBALAGENS PANTANAL LTDA", 1}, {"PAPELÃO ONDULADO DOURADOS S.A.", 2}, {"SALINAS DO NORDESTE COMÉRCIO LTDA", 6},
            {"PLASTIFLEX INDÚSTRIA DE FILMES LTDA", 7}, {"DISTRIBUIDORA DE COMBUSTÍVEIS CENTRO-OESTE LTDA", 1},
            {"EPI SEGURANÇA TOTAL LTDA ME", 5}, {"QUÍMICA INDUSTRIAL HIGIPLUS LTDA", 7}, {"PAPELARIA CENTRAL DE CAMPO GRANDE", 1},
            {"FRIOTEC REFRIGERAÇÃO INDUSTRIAL LTDA", 9}, {"LIMPAX SERVIÇOS GERAIS LTDA", 1}, {"GUARDIÃO VIGILÂNCIA LTDA", 4},
            {"LABORATÓRIO ANALÍTICO DO CERRADO", 5}, {"TRANSPORTADORA RODOBOI LTDA", 8}, {"ENERGIA SUL-MATOGROSSENSE S.A.", 1},
            {"DISTRIBUIDORA GOIANA DE ENERGIA S.A.", 5}, {"COMPANHIA PAULISTA DE ENERGIA", 7}, {"PALETES SUL INDÚSTRIA DE MADEIRAS", 10},
            {"BALANÇAS RODOPESO LTDA", 6}, {"COMPRESSORES FRIOMAQ LTDA", 6}, {"INFORMÁTICA LONDRINA LTDA", 10},
            {"MAQUINAS FRIGORÍFICAS GAÚCHAS LTDA", 12}, {"SEBO E DERIVADOS CUIABÁ LTDA", 8}};
        for (std::size_t i = 0; i < supplierNames.size(); ++i) {
            Party p;
            p.code = 100 + int(i);
            p.entity = entity++;
            p.name = supplierNames[i].first;
            p.city = supplierNames[i].second;
            p.uf = cityOf(p.city).uf;
            // The step between the roots keeps the numbers distinct, and cnpj() adds valid check
            // digits.
            p.doc = cnpj(40000000ull + std::uint64_t(i) * 104729);
            const bool simples = i % 5 == 4;
            entidade.insert({p.entity, p.code, p.name, p.doc, "J", simples ? 1 : 0});
            // The second supplier names the first one as its head office, which works because that
            // one is already in the list by then. The DIFAL method varies: "D" at every fourth
            // position from 3, null at 2, 9 and 16, "U" elsewhere.
            fornecedor.insert({p.code, p.name, p.name, p.doc, i == 1 ? Value(suppliers_[0].doc) : Value(), p.uf, p.city,
                               p.entity, i % 4 == 3 ? "D" : i % 7 == 2 ? Value() : Value("U"), i == 6 ? 1 : Value(),
                               i % 6 == 0 ? 1 : 0});
            suppliers_.push_back(p);
        }
        // Foreign suppliers: the import category's, and the Paraguayan company's.
        const std::vector<std::pair<const char*, int>> foreignNames = {
            {"NORDIC MEAT MACHINERY A/S", 13}, {"DISTRIBUIDORA GUARANÍ S.A.", 13}, {"FERRETERÍA DEL ESTE S.R.L.", 14},
            {"EMBALAJES DEL PARAGUAY S.A.", 13}};
        for (std::size_t i = 0; i < foreignNames.size(); ++i) {
            Party p;
            p.code = 200 + int(i);
            p.entity = entity++;
            p.name = foreignNames[i].first;
            p.city = foreignNames[i].second;
            p.uf = "EX";
            // The first one has no document at all; the others get one like "80010371-1". Neither
            // is 14 characters long, the length invoice() checks before it uses a supplier's
            // number in an access key.
            p.doc = i == 0 ? "" : digits(80010000ull + i * 371, 8) + "-" + std::to_string(i);   // a RUC, not a CNPJ
            entidade.insert({p.entity, p.code, p.name, p.doc, "J", 0});
            fornecedor.insert({p.code, p.name, Value(), p.doc, Value(), "EX", p.city, p.entity, "U", Value(), 0});
            foreignSuppliers_.push_back(p);
        }
        // Cattle producers (individuals) with their rural properties.
        Table propriedade(conn_, "NORVA_PEC.PROPRIEDADE_RURAL",
                          split("ID_PROPRIEDADE_RURAL ID_ENTIDADE DESCRICAO CEP ENDERECO NUMERO TELEFONE INSCRICAO_ESTADUAL"));
        const std::vector<std::pair<const char*, int>> producerNames = {
            {"JOSÉ CARLOS DE ALMEIDA", 15}, {"ANTÔNIO FERREIRA DA SILVA", 16}, {"LUIZ HENRIQUE BARBOSA", 3},
            {"PEDRO PAULO NOGUEIRA", 17}, {"SEBASTIÃO RIBEIRO COSTA", 18}, {"MARCOS VINÍCIUS TEIXEIRA", 2}};
        const std::vector<const char*> farms = {"FAZENDA SANTA FÉ", "FAZENDA BOA VISTA", "FAZENDA SÃO JOÃO",
                                                "FAZENDA TRÊS MARIAS", "ESTÂNCIA PORTO RICO", "FAZENDA ESPERANÇA",
                                                "FAZENDA RECANTO", "SÍTIO BELA VISTA"};
        // Property keys run on across the producers, and the same counter picks the farm name.
        int property = 1;
        for (std::size_t i = 0; i < producerNames.size(); ++i) {
            Party p;
            p.code = 300 + int(i);
            p.entity = entity++;
            p.name = producerNames[i].first;
            p.city = producerNames[i].second;
            p.uf = cityOf(p.city).uf;
            p.doc = cpf(500000000ull + i * 7907);
            entidade.insert({p.entity, p.code, p.name, p.doc, "F", 0});
            fornecedor.insert({p.code, p.name, Value(), p.doc, Value(), p.uf, p.city, p.entity, "U", Value(), 0});
            // The producers at positions 0 and 3 get two properties, the others one, eight in
            // total.
            for (int k = 0; k < (i % 3 == 0 ? 2 : 1); ++k) {
                // The first property of the second producer is in another state than its owner.
                const int farmCity = i == 1 && k == 0 ? 17 : p.city;
                // The fifth producer's property has no postcode, so a property without an address
                // lookup is in the data too. The remainder keeps the name index valid if more
                // properties than names are made.
                propriedade.insert({property, p.entity, farms[std::size_t(property - 1) % farms.size()],
                                    i == 4 ? Value() : Value(cityOf(farmCity).cep), "RODOVIA BR-163 KM " + std::to_string(100 + property * 17),
                                    "S/N", Value(), digits(280000000ull + std::uint64_t(property) * 31, 9)});
                // invoice() looks the producer up here and expects at least one property, which
                // the loop gives to each of them.
                propertiesOf_[p.code].push_back(property++);
            }
            producers_.push_back(p);
        }
        Table ordemGado(conn_, "NORVA_PEC.ORDEM_COMPRA_GADO", {"ID_ORDEM_COMPRA_GADO", "ID_ENTIDADE_PROPRIETARIO", "DATA_ORDEM", "SITUACAO"});
        // Each producer gets two orders, 30 and 10 days old, so the producer at position i owns
        // orders 2i + 1 and 2i + 2. invoice() computes the first of the pair from the party code.
        // The second one is "CA" for odd producer codes, while the first is "AB" for all.
        for (const Party& p : producers_)
            for (int k = 0; k < 2; ++k) ordemGado.insert({++ids_ordem_gado_, p.entity, day(30 - k * 20), k == 1 && p.code % 2 ? "CA" : "AB"});

        const std::vector<std::pair<const char*, int>> customerNames = {
            {"SUPERMERCADOS PANTANAL LTDA", 1}, {"ATACADÃO DAS CARNES LTDA", 6}, {"REDE BOM PREÇO SUPERMERCADOS", 5},
            {"AÇOUGUE E CASA DE CARNES PRIMAVERA", 2}, {"DISTRIBUIDORA AMAZÔNIA FRIOS LTDA", 11},
            {"PREFEITURA MUNICIPAL DE DOURADOS", 2}, {"CHURRASCARIA GAÚCHA LTDA", 12}, {"MERCADO DO PRODUTOR CUIABÁ", 8},
            {"FRIGOBRÁS COMÉRCIO DE ALIMENTOS", 7}, {"RESTAURANTE SABOR CASEIRO", 1}, {"MARIA JOSÉ DOS SANTOS", 1},
            {"HIPERMERCADO UBERLÂNDIA S.A.", 9}};
        for (std::size_t i = 0; i < customerNames.size(); ++i) {
            Party p;
            p.code = 1000 + int(i);
            p.entity = entity++;
            p.name = customerNames[i].first;
            p.city = customerNames[i].second;
            p.uf = cityOf(p.city).uf;
            // One customer is an individual: it gets a personal number and entity type F, and
            // counts as a final consumer.
            const bool person = i == 10;
            p.doc = person ? cpf(600000000ull + i * 613) : cnpj(60000000ull + std::uint64_t(i) * 7703);
            entidade.insert({p.entity, p.code, p.name, p.doc, person ? "F" : "J", i % 4 == 3 ? 1 : 0});
            // Customers in AM carry a SUFRAMA registration that is valid for a year from the
            // seeder's day; for the others both columns stay null.
            const bool suframa = p.uf == "AM";
            cliente.insert({p.code, p.name, p.name, p.doc, p.uf, p.city, p.entity, i % 5 == 1 ? 1 : Value(),
                            suframa ? Value("200123456") : Value(), suframa ? Value(day(-365)) : Value(),
                            person || i == 9 ? 1 : 0, i == 5 ? 1 : 0});
            customers_.push_back(p);
        }

        Table transp(conn_, "NORVA_VEN.TRANSPORTADORA", {"SEQUENCIAL_TRANSPORTADORA", "RAZAO_SOCIAL", "CGC", "UF"});
        const std::vector<std::pair<const char*, const char*>> carriers = {
            {"TRANSPORTADORA RODOBOI LTDA", "MT"}, {"EXPRESSO FRIGORIFICADO CENTRO-OESTE", "MS"},
            {"TRANSGADO TRANSPORTES DE ANIMAIS", "GO"}, {"LOGÍSTICA FRIA SÃO PAULO LTDA", "SP"}, {"TRANSPORTES DEL PARAGUAY", "EX"}};
        for (std::size_t i = 0; i < carriers.size(); ++i) {
            Party p;
            p.code = int(i) + 1;
            p.name = carriers[i].first;
            p.uf = carriers[i].second;
            // The foreign carrier has no company number. It is the last in the list, so the cattle
            // invoices, which use the first three, never get it.
            transp.insert({p.code, p.name, p.uf == "EX" ? Value() : Value(cnpj(70000000ull + i * 331)), p.uf});
            carriers_.push_back(p);
        }

        Table timbrado(conn_, "NORVA_FIS.CONTROLE_TIMBRADO", {"ID_CONTROLE_TIMBRADO", "CODIGO_FORNECEDOR", "NUMERO_TIMBRADO", "DATA_VALIDADE"});
        // Starts at 1, as the first foreign supplier serves the imports and has no stamped form.
        // The row id equals the position and thus the party code minus 200, which is how invoice()
        // finds it. The validity lies 230, 260 and 290 days ahead.
        for (std::size_t i = 1; i < foreignSuppliers_.size(); ++i)
            timbrado.insert({int(i), foreignSuppliers_[i].code, digits(12345000ull + i * 11, 8), day(-200 - int(i) * 30)});

        Table matForn(conn_, "NORVA_MAT.MATERIAL_FORNECEDOR", {"CODIGO_MATERIAL", "CODIGO_FORNECEDOR", "CODIGO_MATERIAL_FORNECEDOR"});
        // The first six suppliers get their own code for each material of category 1, built from
        // both codes: supplier 100 calls material 101 "F100-101".
        for (std::size_t i = 0; i < 6; ++i)
            for (const Material& m : kMaterials.at(1)) matForn.insert({m.code, suppliers_[i].code, "F" + std::to_string(suppliers_[i].code) + "-" + std::to_string(m.code)});
    }

    // ---- invoices ---------------------------------------------------------------------------

    // Invoices every demo shows, whatever the count: one of each situation and kind, today.
    std::vector<Plan> fixedPlans() const
    {
        std::vector<Plan> p;
        // Returns a pointer into the vector so that the caller can set further fields. The next
        // call may move the elements, so the pointer has to be used before anything else is added.
        auto add = [&](char origin, char situation, int category, int company = 1) {
            Plan x;
            x.origin = origin;
            x.situation = situation;
            x.category = category;
            x.company = company;
            p.push_back(x);
            return &p.back();
        };
        add('M', 'F', 1);
        add('M', 'C', 1);
        add('M', 'R', 2);
        add('M', 'A', 1);
        add('M', 'D', 1);
        add('M', 'V', 2);
        add('M', 'B', 1);
        add('D', 'F', kReturnCategory);
        add('D', 'C', kReturnCategory, 2);
        add('D', 'A', kReturnCategory);
        add('M', 'F', 1)->thirdPartyNfe = true;
        Plan* cattle = add('F', 'F', kCattleCategory);
        cattle->correctionLetters = 2;
        add('E', 'F', kCattleCategory, 2);
        add('M', 'F', kForeignCategory, kForeignCompany);
        add('M', 'F', kDirectorsCategory);
        add('M', 'F', 3)->historyRows = 3;
        add('M', 'F', kTransferCategory, 2);
        add('R', 'F', kRemittanceCategory);
        add('M', 'F', 4);
        add('M', 'F', 5, 3);
        add('D', 'R', kReturnCategory, 3);
        add('A', 'F', kAdjustCategory);
        add('F', 'F', kCattleCategory)->emissionForm = 4;
        add('M', 'F', 8);
        // The first twelve are dated today and the rest by position modulo 5: index 12 is two days
        // old, 14 is four and 15 is today again.
        for (std::size_t i = 0; i < p.size(); ++i) p[i].daysAgo = i < 12 ? 0 : int(i % 5);
        return p;
    }

    Plan randomPlan()
    {
        // The order and the conditions of the draws are part of the result: conditions joined by
        // && skip the draw on their right when the left side fails, so a changed condition also
        // shifts the plans that follow.
        Plan x;
        // The weights give company 1 to 4 a share of 45, 25, 18 and 12 percent.
        x.company = 1 + rnd_.weighted({45, 25, 18, 12});
        // Six percent are forced to today, and the others are spread over the last 180 days, today
        // included.
        x.daysAgo = rnd_.chance(6) ? 0 : rnd_.range(0, 179);
        // The foreign company has no returns, cattle or electronic documents: it buys either its
        // local goods or services.
        if (x.company == kForeignCompany) {
            x.origin = 'M';
            x.category = rnd_.chance(80) ? kForeignCategory : 3;
        } else {
            // Letters and weights are matched by position: 'M' 62, 'D' 12, 'R' 5, 'F' 10, 'E' 5
            // and 'A' 6 percent.
            x.origin = "MDRFEA"[rnd_.weighted({62, 12, 5, 10, 5, 6})];
            switch (x.origin) {
            case 'D': x.category = kReturnCategory; break;
            case 'R': x.category = kRemittanceCategory; break;
            case 'F':
            case 'E': x.category = kCattleCategory; break;
            case 'A': x.category = kAdjustCategory; break;
            default: {
                static const std::vector<int> cats = {1, 2, 3, 4, 5, 8, 9, 11, 12, 14, 13};
                // The weights belong to the categories in the line above, one by one. They add up
                // to 92, which weighted() accepts. The inactive category 13 appears now and then
                // as an old purchase would.
                x.category = cats[std::size_t(rnd_.weighted({34, 16, 12, 9, 6, 3, 5, 2, 2, 2, 1}))];
            }
            }
        }
        // Returns are limited to four situations. The divergence situations 'D', 'V' and 'B' are
        // left to the other origins.
        if (x.origin == 'D') x.situation = "FCRA"[rnd_.weighted({75, 12, 5, 8})];
        else x.situation = "FCRADVB"[rnd_.weighted({62, 8, 4, 9, 7, 5, 5})];
        const bool ownNfe = x.origin == 'D' || x.origin == 'F' || x.origin == 'E';
        // A supplier's electronic invoice is possible only where the category works with model 55,
        // and not for the foreign company or in situation 'A'.
        x.thirdPartyNfe = !ownNfe && x.company != kForeignCompany && x.situation != 'A' && rnd_.chance(4)
                          && std::string(kCategories[std::size_t(x.category - 1)].model) == "55";
        // Correction letters need an electronic invoice and a closed entry, so both are tested
        // before the draw.
        if ((ownNfe || x.thirdPartyNfe) && x.situation == 'F' && rnd_.chance(8)) x.correctionLetters = rnd_.range(1, 3);
        if (x.situation == 'F' && rnd_.chance(10)) x.historyRows = rnd_.range(1, 3);
        if (ownNfe && rnd_.chance(3)) x.emissionForm = rnd_.pick(std::vector<int>{2, 4, 6});
        return x;
    }

    // One prepared insert for each table, kept open over all invoices so that the statements are
    // not prepared again for every document.
    struct Tables {
        Table nota, item, nf, itemNf, cce, hist, div, transf, saida, itemSaida, dev, devNota, devItem, especie, pedido,
            boletim, ordem, ordemEnt;
    };

    Tables makeTables()
    {
        // The members are filled by position, and as they share one type, a swapped pair would
        // still compile and send rows to the wrong table. The order here must be that of the
        // declaration.
        return Tables{
            Table(conn_, "NORVA_MAT.NOTA_ENTRADA",
                  split("SEQUENCIAL_NOTA_ENTRADA CODIGO_EMPRESA NOTA_ENTRADA SERIE ESPECIE DATA_EMISSAO DATA_ENTRADA DATA_LIVRO "
                        "SITUACAO ORIGEM SEQUENCIAL_CATEGORIA_ENTRADA CODIGO_FORNECEDOR CODIGO_CLIENTE ID_NOTA_FISCAL "
                        "ID_MODELO_DOCUMENTO_EFD CHAVE_ACESSO_NFE SENHA CONFERIDA TOTAL_PRODUTOS DESCONTOS FRETE "
                        "DESPESAS_ACESSORIAS VALOR_IPI SUBSTITUICAO_ICMS VALOR_SERVICO VALOR_TOTAL CODIGO_INDICE "
                        "CODIGO_EMPENHO CODIGO_OBJETO_CUSTO OBSERVACOES UF UF_DESTINO ID_PROPRIEDADE_RURAL "
                        "ID_ORDEM_COMPRA_GADO SEQUENCIAL_TRANSPORTADORA ID_MODALIDADE_TRANSPORTE TIPO_FRETE PLACA_VEICULO "
                        "UF_PLACA ESPECIE_VOLUMES PESO_BRUTO PESO_LIQUIDO ORIGEM_FRETE DESTINO_FRETE ID_CONTROLE_TIMBRADO "
                        "FORMA_PAGAMENTO CODIGO_TIPO_LIGACAO CODIGO_GRUPO_TENSAO USUARIO_BAIXA_DIVERGENCIA "
                        "DATA_BAIXA_DIVERGENCIA JUSTIFICATIVA_BAIXA_DIVERGEN USUARIO_BAIXA_AJUSTE DATA_BAIXA_AJUSTE")),
            Table(conn_, "NORVA_MAT.ITEM_ENTRADA",
                  split("SEQUENCIAL_ITEM_ENTRADA SEQUENCIAL_NOTA_ENTRADA ID_ITEM_NOTA CODIGO_MATERIAL CODIGO_ALMOXARIFADO "
                        "UTILIZACAO CODIGO_UNIDADE_MEDIDA UNIDADE_ENTRADA APLICACAO_DIRETA SEQUENCIAL_NOTA_SAIDA NCM "
                        "QUANTIDADE QUANTIDADE_UND QUANTIDADE_CONVERSAO QUANTIDADE_CONFERIDA VALOR_UNITARIO VALOR_UNITARIO_ITEM "
                        "CUSTO_MEDIO PERCENTUAL_DESCONTO_ITEM VALOR_DESCONTO_ITEM PERCENTUAL_DESCONTO VALOR_DESCONTO "
                        "PERCENTUAL_ACRESCIMO VALOR_ACRESCIMO VALOR_MERCADORIA VALOR_IPI VALOR_FRETE VALOR_TOTAL "
                        "CODIGO_NATUREZA_OPERACAO CODIGO_SITUACAO_TRIBUTARIA ICMS REDUCAO_ICMS BASE_CALCULO_ICMS VALOR_ICMS_NFE "
                        "CREDITA_ICMS ALIQUOTA_ICMS_INTERNO ICMS_DIFERIDO BASE_CALCULO_ICMS_ST ALIQUOTA_ICMS_ST VALOR_ICMS_ST "
                        "CREDITA_ICMS_ST SITUACAO_TRIBUTARIA_IPI IPI BASE_CALCULO_IPI VALOR_IPI_NFE CREDITA_IPI "
                        "SITUACAO_TRIBUTARIA_PIS SITUACAO_TRIBUTARIA_COFINS CODIGO_BASE_CREDITO CODIGO_TIPO_CREDITO CREDITA_PIS "
                        "CREDITA_COFINS BASE_CALCULO_PIS BASE_CALCULO_COFINS ALIQUOTA_PIS ALIQUOTA_COFINS ALIQUOTA_PERCENTUAL_PIS "
                        "ALIQUOTA_PERCENTUAL_COFINS VALOR_PIS_NFE VALOR_COFINS_NFE BASE_CALCULO_ISS ALIQUOTA_ISS VALOR_ISS "
                        "IVA_CAIXA FORMA_CALCULO_DIFAL LIBERADO_VALOR_ICMS_NFE LIBERADO_VALOR_IPI_NFE LIBERADO_VALOR_PIS_NFE "
                        "LIBERADO_VALOR_COFINS_NFE LIBERADO_VALOR_ISS TRIBUTACAO_ALTERADA_MANUAL MOTREDADREM")),
            Table(conn_, "NORVA_NFE.NOTA_FISCAL",
                  split("ID_NOTA_FISCAL CODIGO_EMPRESA TIPO_DOCUMENTO MODELO ESPECIE SERIE NUMERO_DOCUMENTO CHAVE_ACESSO "
                        "DATA_EMISSAO DATA_SAIDA_ENTRADA ID_ENTIDADE_DEST CNPJ_CPF_DEST NOME_DEST VALOR_TOTAL SITUACAO "
                        "FORMA_EMISSAO EMITENTE UF SEQUENCIAL_TRANSPORTADORA NUMERO_PROTOCOLO DATA_AUTORIZACAO "
                        "USUARIO_CRIACAO DATA_CRIACAO")),
            Table(conn_, "NORVA_NFE.ITEM_NOTA",
                  split("ID_ITEM_NOTA ID_NOTA_FISCAL NUMERO_ITEM CODIGO_PRODUTO CODIGO_MATERIAL DESCRICAO NCM CFOP "
                        "UNIDADE_MEDIDA QUANTIDADE VALOR_UNITARIO TOTAL_ITEM CST_ICMS BASE_CALCULO_ICMS ALIQUOTA_ICMS "
                        "VALOR_ICMS CST_IPI VALOR_IPI CST_PIS CST_COFINS")),
            Table(conn_, "NORVA_NFE.NOTA_FISCAL_CCE",
                  split("ID_NOTA_FISCAL_CCE ID_NOTA_FISCAL SEQUENCIAL_EVENTO TEXTO_CORRECAO DATA_REGISTRO_EVENTO "
                        "NUMERO_PROTOCOLO DATA_CRIACAO USUARIO_CRIACAO")),
            Table(conn_, "NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA",
                  split("ID_HISTORICO_ALTERACAO SEQUENCIAL_NOTA_ENTRADA DATA USUARIO NOME_TABELA NOME_CAMPO VALOR_ANTERIOR VALOR_NOVO")),
            Table(conn_, "NORVA_MAT.NOTA_ENTRADA_DIVERGENCIA",
                  split("ID_NOTA_ENTRADA_DIVERGENCIA SEQUENCIAL_NOTA_ENTRADA TIPO DESCRICAO VALOR_A VALOR_B")),
            Table(conn_, "NORVA_MAT.ENTRADA_TRANSFERENCIA", {"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_SAIDA"}),
            Table(conn_, "NORVA_MAT.NOTA_SAIDA",
                  split("SEQUENCIAL_NOTA_SAIDA CODIGO_EMPRESA NOTA_SAIDA SERIE ESPECIE DATA_EMISSAO CODIGO_CLIENTE VALOR_TOTAL")),
            Table(conn_, "NORVA_VEN.ITEM_SAIDA_PRODUTO",
                  split("SEQUENCIAL_NOTA_SAIDA SEQUENCIAL_PRODUTO QUANTIDADE PESO VALOR_UNITARIO VALOR_TOTAL")),
            Table(conn_, "NORVA_VEN.DEVOLUCAO_CLIENTE",
                  split("ID_DEVOLUCAO_CLIENTE SEQUENCIAL_NOTA_ENTRADA CODIGO_EMPRESA CODIGO_CLIENTE DATA_DEVOLUCAO VALOR_FRETE VALOR_SEGURO")),
            Table(conn_, "NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA", {"ID_DEVOLUCAO_CLIENTE_NOTA", "ID_DEVOLUCAO_CLIENTE", "SEQUENCIAL_NOTA_SAIDA"}),
            Table(conn_, "NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM",
                  split("ID_DEVOLUCAO_CLIENTE_ITEM ID_DEVOLUCAO_CLIENTE_NOTA SEQUENCIAL_PRODUTO CODIGO_ALMOXARIFADO ID_ITEM_NOTA "
                        "QUANTIDADE PESO VALOR_UNITARIO CODIGO_NATUREZA_OPERACAO SITUACAO_TRIBUTARIA_ICMS ALIQUOTA_ICMS_NFE "
                        "BASE_CALCULO_ICMS REDUCAO_BASE_ICMS VALOR_ICMS_NFE SITUACAO_TRIBUTARIA_IPI SITUACAO_TRIBUTARIA_PIS "
                        "SITUACAO_TRIBUTARIA_COFINS VALOR_FRETE VALOR_SEGURO DATA_EMISSAO NCM")),
            Table(conn_, "NORVA_PEC.ITEM_ESPECIE_NOTA",
                  split("ID_ITEM_ESPECIE_NOTA SEQUENCIAL_NOTA_ENTRADA ID_ITEM_NOTA ID_ESPECIE_GADO QUANTIDADE VALOR_UNITARIO "
                        "VALOR_TOTAL ALIQUOTA_ICMS CODIGO_SITUACAO_TRIBUTARIA SITUACAO_TRIBUTARIA_ICMS CODIGO_UNIDADE_MEDIDA "
                        "CODIGO_NATUREZA_OPERACAO BASE_CALCULO_ICMS VALOR_ICMS_NFE SITUACAO_TRIBUTARIA_IPI "
                        "SITUACAO_TRIBUTARIA_PIS SITUACAO_TRIBUTARIA_COFINS NCM ICMS_DIFERIDO")),
            Table(conn_, "NORVA_VEN.PEDIDO", {"SEQUENCIAL_PEDIDO", "NUMERO_PEDIDO", "CODIGO_EMPRESA", "CODIGO_CLIENTE", "DATA_FATURAMENTO"}),
            Table(conn_, "NORVA_VEN.BOLETIM_OCORRENCIA_DEV", {"ID_BOLETIM_OCORRENCIA_DEV", "SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_PEDIDO"}),
            Table(conn_, "NORVA_MAT.ORDEM_COMPRA",
                  {"ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_EMPRESA", "CODIGO_FORNECEDOR", "DATA_EMISSAO"}),
            Table(conn_, "NORVA_MAT.ORDEM_COMPRA_ENTREGUE", {"SEQUENCIAL_NOTA_ENTRADA", "ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA"}),
        };
    }

    void products(Table& produto)
    {
        // Products the companies sell, for customer returns.
        produto.insert({1, 10001, "CARNE BOVINA - CONTRAFILÉ RESFRIADO", "KG", "02013000", 2, 901, 1});
        // The keys 1 to 5 are used by number in returnItems(): 1, 2, 3 and 5 for the meat
        // companies and 4 for soap. The value after the NCM is the classification id, 2 for the
        // meat code.
        produto.insert({2, 10002, "CARNE BOVINA - PICANHA RESFRIADA", "KG", "02013000", 2, 901, 1});
        produto.insert({3, 10003, "CARNE BOVINA - ACÉM CONGELADO", "KG", "02013000", 2, 901, 1});
        // Soap has no counterpart among the materials, so its material code is null.
        produto.insert({4, 20001, "SABÃO EM BARRA 200G CX 50UN", "CX", "34011190", 3, Value(), 1});
        produto.insert({5, 10004, "SEBO BOVINO INDUSTRIAL", "KG", "15021011", Value(), 902, 1});
    }

    // Returns a copy, which is needed: pick() hands back a reference into a list that is gone once
    // the statement ends.
    std::string userName() { return rnd_.pick(std::vector<std::string>{"NORVA$ADMIN", "CARLOS.LIMA", "MARIA.SOUZA", "JOAO.PEREIRA"}); }

    // The PIS/COFINS credit base an entry CFOP allows (by its last three digits).
    static int baseCredito(int base3)
    {
        // Takes the three digits without the prefix, so 1102 and 2102 lead to the same base. Codes
        // not named here count as input goods, base 2.
        switch (base3) {
        case 102: case 152: case 202: return 1;
        case 253: return 4;
        case 353: case 933: return 3;
        default: return 2;
        }
    }

    int cfopFor(const std::string& companyUf, const std::string& partyUf, int base3)
    {
        // A foreign party makes it an import for a company in Brazil. Only four operations keep
        // their own code there and the others fall back to 949, so a service with 933 becomes
        // 3949.
        if (partyUf == "EX" && companyUf != "EX") return 3000 + (base3 == 101 || base3 == 102 || base3 == 551 || base3 == 556 ? base3 : 949);
        // MS buying from MS with 101 gives 1101, and MS buying from SP gives 2101.
        return (companyUf == partyUf ? 1000 : 2000) + base3;
    }

    void invoices()
    {
        Tables t = makeTables();
        Table produto(conn_, "NORVA_VEN.PRODUTO",
                      split("SEQUENCIAL_PRODUTO CODIGO_PRODUTO DESCRICAO_FATURAMENTO CODIGO_UNIDADE_MEDIDA CLASSIFICACAO_FISCAL "
                            "ID_CLASSIFICACAO_FISCAL CODIGO_MATERIAL TIPO_FRETE"));
        products(produto);
        const std::vector<Plan> fixed = fixedPlans();
        // The fixed plans are used up first and random ones follow. A count smaller than their
        // number yields just the first of them: 10 invoices are the first ten fixed plans.
        for (int i = 0; i < n_; ++i) invoice(t, std::size_t(i) < fixed.size() ? fixed[std::size_t(i)] : randomPlan());
    }

    void invoice(Tables& t, const Plan& plan)
    {
        // The key is fixed before anything is written because the items, which are inserted ahead
        // of the header, already refer to it.
        const int key = ++ids_nota_;
        const Company& company = kCompanies[std::size_t(plan.company - 1)];
        const std::string companyUf = cityOf(company.city).uf;
        const Category& cat = kCategories[std::size_t(plan.category - 1)];
        const bool foreignCompany = company.pais == 2;
        const bool ret = plan.origin == 'D';
        const bool cattle = plan.origin == 'F' || plan.origin == 'E';
        const bool ownNfe = ret || cattle;

        // The tests run from the special to the general. Origin comes first, then the foreign
        // company, so that its service invoices come from its own suppliers and not from the
        // Brazilian ones in category 3.
        Party party;
        if (ret) party = rnd_.pick(customers_);
        else if (cattle) party = rnd_.pick(producers_);
        else if (foreignCompany) party = foreignSuppliers_[std::size_t(rnd_.range(1, int(foreignSuppliers_.size()) - 1))];
        else if (plan.category == 8) party = foreignSuppliers_[0];
        else if (plan.category == 5) party = suppliers_[companyUf == "MS" ? 13 : companyUf == "GO" ? 14 : 15];
        else if (plan.category == 4) party = suppliers_[12];
        else if (plan.category == 3) party = suppliers_[std::size_t(rnd_.range(8, 11))];
        else if (plan.category == 12) party = suppliers_[std::size_t(rnd_.range(17, 18))];
        else if (plan.category == kDirectorsCategory) party = suppliers_[19];
        else party = suppliers_[std::size_t(rnd_.range(0, 7))];
        // Overrides the supplier chosen above. The last branch has already used a draw by then, so
        // moving this case into the chain would change all later rows.
        if (plan.category == kTransferCategory) party = suppliers_[21];

        const QDate entryDate = today_.addDays(-plan.daysAgo);
        // Days between issue and entry. The same value goes into the issue date and into the year
        // and month of the access key, so the two agree.
        const int emissionLag = rnd_.range(0, 4);
        // A time between 07:00 and 17:59, while the issue date is kept at midnight.
        const DateTime entry = day(plan.daysAgo, rnd_.range(7, 17) + rnd_.range(0, 59) / 60.0);
        const DateTime emission = day(plan.daysAgo + emissionLag);
        const std::string model = foreignCompany ? "01" : cattle || ret ? "55" : cat.model;
        const bool electronic = model == "55" || model == "57";
        const int serie = foreignCompany ? 1 : ownNfe ? (cattle ? 2 : 1) : rnd_.range(1, 3);
        // The company's own documents are numbered without gaps per company: a missing map entry
        // starts at 0, so the first number is 1001. Suppliers' numbers are random.
        const std::uint64_t number = ownNfe ? std::uint64_t(++nextNumber_[plan.company] + 1000)
                                            : std::uint64_t(rnd_.range(1000, 999999));
        const char* especie = model == "55" ? "NFE" : model == "57" ? "CTE" : model == "06" ? "NFEE" : plan.category == 3 ? "NFS" : "NF";

        // The header is filled in place over the whole function and written after the items.
        // Nothing else may insert through this table in the meantime, since an insert clears the
        // pending row.
        auto& n = t.nota;
        n["SEQUENCIAL_NOTA_ENTRADA"] = key;
        n["CODIGO_EMPRESA"] = plan.company;
        n["NOTA_ENTRADA"] = double(number);
        n["SERIE"] = foreignCompany ? "001" : std::to_string(serie);
        n["ESPECIE"] = especie;
        n["DATA_EMISSAO"] = emission;
        n["DATA_ENTRADA"] = entry;
        n["DATA_LIVRO"] = day(plan.daysAgo);
        // 'B' exists only in the plan. In the table it is a closed invoice, told apart by the
        // write-off fields set further down.
        n["SITUACAO"] = std::string(1, plan.situation == 'B' ? 'F' : plan.situation);
        n["ORIGEM"] = std::string(1, plan.origin);
        n["SEQUENCIAL_CATEGORIA_ENTRADA"] = plan.category;
        // Exactly one of supplier and customer is set: returns name the customer, all else the
        // supplier.
        n["CODIGO_FORNECEDOR"] = ret ? Value() : Value(party.code);
        n["CODIGO_CLIENTE"] = ret ? Value(party.code) : Value();
        n["ID_MODELO_DOCUMENTO_EFD"] = modelId(model);
        n["SENHA"] = key;
        n["CONFERIDA"] = plan.situation == 'F' || plan.situation == 'B' ? "S" : "N";
        n["CODIGO_INDICE"] = foreignCompany ? 3 : plan.category == 8 ? 2 : 1;
        n["UF"] = party.uf;
        // Use and consumption, services, energy and fixed assets are charged to a budget and a
        // cost object on the header.
        const bool withCost = plan.category == 2 || plan.category == 3 || plan.category == 5 || plan.category == 12;
        if (withCost) {
            n["CODIGO_EMPENHO"] = rnd_.pick(empenhos_);
            n["CODIGO_OBJETO_CUSTO"] = rnd_.pick(costObjects_);
        }
        if (foreignCompany) {
            n["ID_CONTROLE_TIMBRADO"] = party.code - 200;   // the supplier's stamped-form row
            n["FORMA_PAGAMENTO"] = rnd_.chance(60) ? "CREDITO" : "CONTADO";
        }
        if (plan.category == 5) {
            n["CODIGO_TIPO_LIGACAO"] = 3;
            n["CODIGO_GRUPO_TENSAO"] = rnd_.pick(std::vector<int>{4, 5});
        } else {
            // What the detail keeps on a document that is not an energy bill.
            n["CODIGO_TIPO_LIGACAO"] = 0;
            n["CODIGO_GRUPO_TENSAO"] = 0;
        }
        if (plan.category == 4) {
            n["UF_DESTINO"] = companyUf;
            n["ORIGEM_FRETE"] = party.city;
            n["DESTINO_FRETE"] = company.city;
        }
        if (cattle || plan.category == 8 || plan.category == 1) {
            // Cattle is limited to the first three carriers, while other goods may travel with any
            // of the five.
            const Party& carrier = cattle ? carriers_[std::size_t(rnd_.range(0, 2))] : rnd_.pick(carriers_);
            n["SEQUENCIAL_TRANSPORTADORA"] = carrier.code;
            n["ID_MODALIDADE_TRANSPORTE"] = 1;
            n["TIPO_FRETE"] = rnd_.range(0, 1);
            n["PLACA_VEICULO"] = std::string(1, char('A' + rnd_.range(0, 25))) + char('A' + rnd_.range(0, 25))
                                 + char('A' + rnd_.range(0, 25)) + std::to_string(rnd_.range(0, 9))
                                 + char('A' + rnd_.range(0, 9)) + digits(std::uint64_t(rnd_.range(0, 99)), 2);
            // A foreign carrier has no state of its own to show on the plate, so MS stands in for
            // it.
            n["UF_PLACA"] = carrier.uf == "EX" ? "MS" : carrier.uf;
            n["ESPECIE_VOLUMES"] = cattle ? "CABEÇAS" : "VOLUMES";
        }
        if (cattle) {
            const auto& props = propertiesOf_.at(party.code);
            n["ID_PROPRIEDADE_RURAL"] = props[std::size_t(rnd_.range(0, int(props.size()) - 1))];
            // Half of the cattle entries refer to a purchase order, the first of the producer's
            // two: party 302 gives (302 - 300) * 2 + 1 = 5. That formula depends on the order in
            // which parties() numbered them.
            if (rnd_.chance(50)) n["ID_ORDEM_COMPRA_GADO"] = (party.code - 300) * 2 + 1;
        }
        if (plan.situation == 'B') {
            n["USUARIO_BAIXA_DIVERGENCIA"] = "NORVA$ADMIN";
            // Written off at 15:30 on the day after entry. The lower limit of 0 keeps the date of
            // an invoice entered today from falling on tomorrow.
            n["DATA_BAIXA_DIVERGENCIA"] = day(std::max(0, plan.daysAgo - 1), 15.5);
            n["JUSTIFICATIVA_BAIXA_DIVERGEN"] = "DIFERENÇA DE PREÇO ACORDADA COM O COMPRADOR";
        }
        if (plan.origin == 'A' && rnd_.chance(50)) {
            n["USUARIO_BAIXA_AJUSTE"] = "CARLOS.LIMA";
            n["DATA_BAIXA_AJUSTE"] = day(plan.daysAgo, 18);
        }

        // The NF-e: the company's own (returns, producer entries) or a third party's.
        int nfeId = 0;
        // Follows the invoice's situation but in letters of its own: an entry in 'A' has a
        // document that is still typed, 'D'. Entries with divergences, open or written off, have
        // an authorised one, since the divergence concerns the entry and not the document. A
        // supplier's document always counts as authorised.
        std::string nfeSituation;
        if (ownNfe || plan.thirdPartyNfe) {
            nfeId = ids_nf_.next();
            // 'D' typed, 'A' authorised, 'C' cancelled, 'R' denied.
            nfeSituation = plan.thirdPartyNfe || plan.situation == 'F' || plan.situation == 'B' || plan.situation == 'D'
                                   || plan.situation == 'V'
                               ? "A"
                               : plan.situation == 'A' ? "D" : std::string(1, plan.situation);
        }
        std::string key44;
        // A code the authority takes: drawn again in the rare case of a trivial one.
        const auto numericCode = [&](std::uint64_t n) {
            // Draws until the check returns no objection. A refused code costs an extra draw,
            // which is still repeatable for the same seed.
            for (;;) {
                const int code = rnd_.range(10000000, 99999999);
                if (platform::fiscal::ProblemaCodigoNumerico(QString::number(code), QString::number(n)).isEmpty())
                    return std::uint64_t(code);
            }
        };
        // Covers more than the stored electronic invoices: a supplier's model 55 or 57 has a key
        // on the header even when no document row is written for it.
        if (electronic) {
            // The issuer is the company for its own documents and otherwise the supplier, provided
            // its document has the 14 digits of a company number. A foreign supplier has none, so
            // the company's number and state are used in the key instead.
            const std::string issuer = ownNfe ? companyCnpj(plan.company) : party.doc.size() == 14 ? party.doc : companyCnpj(plan.company);
            key44 = accessKey(sefazOf(ownNfe ? companyUf : party.uf == "EX" ? companyUf : party.uf), entryDate.addDays(-emissionLag),
                              issuer, model, serie, number, ownNfe ? plan.emissionForm : 1, numericCode(number));
            n["CHAVE_ACESSO_NFE"] = key44;
        }
        n["ID_NOTA_FISCAL"] = nfeId ? Value(nfeId) : Value();

        // Items, and the header's totals from them.
        Totals tot;
        // Collects the lines of the electronic invoice while the entry's items are written. They
        // are stored later, after the row of the document they belong to.
        std::vector<NfeItem> nfeItems;
        // Each origin has its own item tables: returns go to the customer return tables, cattle to
        // the species table and the rest to the entry items. All three add to the same totals.
        if (ret) returnItems(t, plan, key, party, companyUf, emission, tot, nfeItems);
        else if (cattle) cattleItems(t, key, party, companyUf, tot, nfeItems);
        else materialItems(t, plan, key, party, companyUf, tot, nfeItems);

        // A return takes the freight its items added up, so that header and items match. Among the
        // others, a fifth of the stock purchases get a freight of their own, which is not spread
        // over the items.
        const double freight = ret ? tot.freight : plan.category == 1 && rnd_.chance(20) ? round2(rnd_.real(50, 600)) : 0;
        const double discount = plan.category == 1 && rnd_.chance(15) ? round2(tot.goods * 0.02) : 0;
        const double expenses = plan.category == 8 ? round2(tot.goods * 0.05) : 0;
        // Goods, services, IPI and ST come from the items; freight, expenses and discount from the
        // lines above. Goods of 1000 with 50 of IPI, 100 of freight and a discount of 20 give
        // 1130.
        const double total = round2(tot.goods + tot.services + tot.ipi + tot.st + freight + expenses - discount);
        n["TOTAL_PRODUTOS"] = round2(tot.goods);
        n["DESCONTOS"] = discount;
        n["FRETE"] = freight;
        n["DESPESAS_ACESSORIAS"] = expenses;
        n["VALOR_IPI"] = round2(tot.ipi);
        n["SUBSTITUICAO_ICMS"] = round2(tot.st);
        n["VALOR_SERVICO"] = round2(tot.services);
        n["VALOR_TOTAL"] = total;
        if (cattle) {
            // Weights follow from the number of animals, 480 gross and 465 net a head: 10 head
            // give 4800 and 4650.
            n["PESO_BRUTO"] = round2(tot.heads * 480.0);
            n["PESO_LIQUIDO"] = round2(tot.heads * 465.0);
        }
        n["OBSERVACOES"] = ret ? Value("DEVOLUÇÃO REF. NF " + std::to_string(1000 + key % 977)) : Value();
        n.insert();

        if (nfeId) {
            auto& f = t.nf;
            const std::string companyDoc = companyCnpj(plan.company);
            f["ID_NOTA_FISCAL"] = nfeId;
            f["CODIGO_EMPRESA"] = plan.company;
            f["TIPO_DOCUMENTO"] = 0;
            f["MODELO"] = "55";
            f["ESPECIE"] = "NFE";
            f["SERIE"] = std::to_string(serie);
            f["NUMERO_DOCUMENTO"] = double(number);
            f["CHAVE_ACESSO"] = key44;
            f["DATA_EMISSAO"] = emission;
            f["DATA_SAIDA_ENTRADA"] = entry;
            // In the company's own document the other side is the partner; in a supplier's it is
            // the company itself, which has no partner entity, so the column stays null.
            f["ID_ENTIDADE_DEST"] = ownNfe ? party.entity : Value();
            f["CNPJ_CPF_DEST"] = ownNfe ? party.doc : companyDoc;
            f["NOME_DEST"] = ownNfe ? party.name : std::string(company.name);
            f["VALOR_TOTAL"] = total;
            f["SITUACAO"] = nfeSituation;
            f["FORMA_EMISSAO"] = ownNfe ? plan.emissionForm : 1;
            f["EMITENTE"] = ownNfe ? 0 : 1;
            f["UF"] = sefazOf(companyUf);
            f["SEQUENCIAL_TRANSPORTADORA"] = cattle ? Value(1) : Value();
            // A cancelled document was authorised before, so it keeps its protocol and date. A
            // typed or denied one has neither.
            const bool authorised = nfeSituation == "A" || nfeSituation == "C";
            f["NUMERO_PROTOCOLO"] = authorised ? Value(std::to_string(150000000000000ull + std::uint64_t(nfeId) * 7)) : Value();
            // Noon of the issue day, as the issue date itself is at midnight.
            f["DATA_AUTORIZACAO"] = authorised ? Value(DateTime{emission.days + 0.5}) : Value();
            f["USUARIO_CRIACAO"] = ownNfe ? userName() : "NORVA$ADMIN";
            f["DATA_CRIACAO"] = DateTime{emission.days + rnd_.range(8, 20) / 24.0 + rnd_.range(0, 59) / 1440.0};
            f.insert();
            int itemNo = 0;
            for (const NfeItem& it : nfeItems) {
                // Material 0 means that none is known, as on cattle and returns, and is stored as
                // null. The ICMS value is worked out here from base and rate: 1000 at 17 percent
                // gives 170.
                t.itemNf.insert({it.id, nfeId, ++itemNo, it.product, it.material ? Value(it.material) : Value(), it.description,
                                 it.ncm, it.cfop, it.unit, it.quantity, it.price, it.total, it.cst, it.base, it.rate,
                                 round2(it.base * it.rate / 100), "49", 0, "70", "70"});
            }
            for (int k = 1; k <= plan.correctionLetters; ++k) {
                const int id = ++ids_cce_;
                // The letters follow each other at 0.9 of a day after the entry, so their event
                // numbers and times rise together.
                const DateTime when{entry.days + k * 0.9};
                t.cce.insert({id, nfeId, k,
                              k == 1 ? "CORREÇÃO DO PESO BRUTO DOS VOLUMES TRANSPORTADOS" : "CORREÇÃO DA PLACA DO VEÍCULO TRANSPORTADOR",
                              when, std::to_string(250000000000000ull + std::uint64_t(id) * 13), when, "NORVA$ADMIN"});
            }
        }

        for (int k = 0; k < plan.historyRows; ++k) {
            static const std::vector<std::array<const char*, 3>> changes = {
                {"VALOR_TOTAL", "1.250,00", "1.205,00"}, {"SERIE", "1", "2"}, {"DATA_ENTRADA", "01/02/2024", "02/02/2024"}};
            // Goes through the sample changes in order and starts over if a plan asks for more
            // than there are.
            const auto& c = changes[std::size_t(k) % changes.size()];
            t.hist.insert({++ids_hist_, key, DateTime{entry.days + 0.1 * (k + 1)}, userName(), "NOTA_ENTRADA", c[0], c[1], c[2]});
        }
        if (plan.situation == 'D' || plan.situation == 'B' || plan.situation == 'V') {
            const int count = plan.situation == 'V' ? 1 : rnd_.range(1, 3);
            for (int k = 0; k < count; ++k) {
                // Situation 'V' has one observation and nothing else. The others have 1 to 3 rows
                // in a fixed order: price, quantity, observation, so a count of 2 gives a price
                // and a quantity row.
                const bool observation = plan.situation == 'V' || k == 2;
                t.div.insert({++ids_div_, key, observation ? "O" : k == 0 ? "P" : "Q",
                              observation ? "Nota lançada sem ordem de compra vinculada"
                                          : k == 0 ? "Preço unitário da nota diverge do preço da ordem de compra"
                                                   : "Quantidade recebida diverge da quantidade da ordem de compra",
                              k == 0 ? "12,50" : "100", k == 0 ? "11,90" : "96"});
            }
        }
        if (plan.category == kTransferCategory) {
            // A transfer needs its other half: an outgoing invoice of the sister company with the
            // same total, linked to this entry. An entry of company 1 comes from 2, and one of any
            // other company from 1.
            const int out = ids_saida_.next();
            t.saida.insert({out, plan.company == 1 ? 2 : 1, 50000 + out, "1", "NFE", emission, Value(), total});
            t.transf.insert({key, out});
        }
        // Some of the stock purchases are tied to a purchase order dated 3 to 20 days before the
        // issue date. The order is identified by year and number, so both go into the link.
        if (plan.category == 1 && rnd_.chance(40)) {
            const int year = entryDate.year();
            const int order = ids_ordem_.next();
            t.ordem.insert({year, order, plan.company, party.code, DateTime{emission.days - rnd_.range(3, 20)}});
            t.ordemEnt.insert({key, year, order});
        }
    }

    // Sums of one invoice, filled by the item functions. Goods and services are kept apart because
    // the header has a column for each; heads is used by cattle alone.
    struct Totals { double goods = 0, services = 0, ipi = 0, st = 0, freight = 0, heads = 0; };
    // A line of the electronic invoice in neutral form, so that invoice() can store lines of all
    // origins with the same loop. The id is already given out when the line is made, because the
    // entry's own item refers to it.
    struct NfeItem {
        int id = 0;
        std::string product, description, ncm, unit, cst;
        int material = 0, cfop = 0;
        double quantity = 0, price = 0, total = 0, base = 0, rate = 0;
    };

    Value modelId(const std::string& model)
    {
        // The same order as the model list in reference(), where the id is the position plus one:
        // "55" is the ninth and gives 9. An unknown model gives null.
        static const std::vector<std::string> order = {"01", "04", "06", "07", "21", "22", "28", "29", "55", "57", "65"};
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == model) return int(i + 1);
        return Value();
    }

    void materialItems(Tables& t, const Plan& plan, int key, const Party& party, const std::string& companyUf, Totals& tot,
                       std::vector<NfeItem>& nfeItems)
    {
        // The foreign company's local purchases and the inactive category have no materials of
        // their own and use those of category 1. Any other category without an entry in the map
        // would make at() throw.
        const int materialsOf = plan.category == kForeignCategory ? 1 : plan.category == 13 ? 1 : plan.category;
        const std::vector<Material>& mats = kMaterials.at(materialsOf);
        const bool foreignCompany = plan.company == kForeignCompany;
        const int count = plan.category == 4 || plan.category == 5 || plan.category == 11 ? 1 : rnd_.range(1, 4);
        const bool sameState = companyUf == party.uf;
        // All items of a returned remittance refer to one outgoing document, created here and
        // dated 30 days before the entry. For other categories the key stays 0, which also serves
        // as the test below.
        const int remittance = plan.category == kRemittanceCategory ? ids_saida_.next() : 0;
        if (remittance)
            t.saida.insert({remittance, plan.company, 70000 + remittance, "1", "NFE", day(plan.daysAgo + 30), Value(), Value()});
        for (int k = 0; k < count; ++k) {
            const Material& m = mats[std::size_t(rnd_.range(0, int(mats.size()) - 1))];
            const bool service = m.kind == 'S';
            // The last three digits of the operation code, by category; the leading digit is added
            // later from the two states. Anything not listed is a purchase for industry, 101.
            const int use = plan.category == 2 ? 556 : plan.category == 12 || plan.category == kDirectorsCategory ? 551
                            : plan.category == 3 ? 933 : plan.category == 4 ? 353 : plan.category == 5 ? 253
                            : plan.category == kTransferCategory ? 152 : plan.category == kRemittanceCategory ? 916
                            : plan.category == kAdjustCategory ? 949 : 101;
            const double factor = m.factor;
            // Quantity in purchase units. Packs that hold more than one stock unit are bought in
            // smaller numbers, up to 40 instead of 400; energy is counted in kilowatt-hours and
            // runs to 180000.
            const double qtyPurchase = service || plan.category == 11 ? 1
                                       : plan.category == 5 ? rnd_.range(20000, 180000)
                                       : plan.category == 12 ? 1
                                       : rnd_.range(1, factor > 1 ? 40 : 400);
            // The list price for one purchase unit, moved by up to 10 percent either way. Scaling
            // by 10000 around round2() keeps six decimals: 1.23456789 becomes 1.234568.
            const double unitPrice = round2(m.price * factor * rnd_.real(0.9, 1.1) * 10000) / 10000;
            const double gross = round2(qtyPurchase * unitPrice);
            const double discPct = !service && rnd_.chance(10) ? 5 : 0;
            const double disc = round2(gross * discPct / 100);
            // The value after the item discount. It is the basis for the taxes, the unit cost and
            // the header's totals.
            const double goods = gross - disc;
            // Ten boxes of 25 enter the stock as 250 units.
            const double qtyStock = qtyPurchase * factor;

            std::string cst = "000";
            // The rate before any exemption: 10 for the foreign company, none on services, 4 on
            // goods from abroad, 17 within the state and 12 between states.
            double icmsRate = foreignCompany ? 10 : service ? 0 : party.uf == "EX" ? 4 : sameState ? 17 : 12;
            double reduction = 0;
            // The fixed cases come first, then the chances one after another: each is drawn only
            // if the one before failed. "010" needs the same state as well, so its ICMS rate is
            // always 17.
            if (service) cst = "041";
            else if (foreignCompany) cst = "000";
            else if (plan.category == 11) cst = "090";
            else if (plan.category == kRemittanceCategory) { cst = "041"; icmsRate = 0; }
            else if (rnd_.chance(10)) { cst = "020"; reduction = 33.33; }
            else if (rnd_.chance(8)) { cst = "040"; icmsRate = 0; }
            else if (rnd_.chance(6) && sameState) cst = "010";
            // A reduction of 33.33 leaves 66.67 percent of the value: goods of 1000 have a base of
            // 666.70 and at 17 percent a tax of 113.34.
            const double icmsBase = icmsRate > 0 ? round2(goods * (100 - reduction) / 100) : 0;
            const double icmsValue = round2(icmsBase * icmsRate / 100);
            const double ipiRate = foreignCompany ? 0 : m.ipi;
            const double ipiValue = round2(goods * ipiRate / 100);
            const double stBase = cst == "010" ? round2(goods * 1.4) : 0;
            // The substitution tax is the tax on the raised base less the ICMS already charged:
            // goods of 1000 give a base of 1400, 238 of tax and, less 170, a value of 68.
            const double stValue = cst == "010" ? round2(stBase * 0.17 - icmsValue) : 0;
            // Credit of PIS and COFINS is limited to stock purchases, energy and imports, and to
            // companies in Brazil. Base, rates, situation and credit flags below all follow from
            // this one value.
            const bool pisCredit = !foreignCompany && (plan.category == 1 || plan.category == 5 || plan.category == 8);
            const double pisBase = pisCredit ? goods : 0;
            const double issRate = service && !foreignCompany ? 5 : 0;
            const double itemTotal = round2(goods + ipiValue + stValue);
            const int cfop = foreignCompany ? 1000 + use : cfopFor(companyUf, party.uf, use);

            auto& it = t.item;
            const int id = ++ids_item_;
            it["SEQUENCIAL_ITEM_ENTRADA"] = id;
            it["SEQUENCIAL_NOTA_ENTRADA"] = key;
            it["CODIGO_MATERIAL"] = m.code;
            // Stock purchases go to the packaging warehouse, consumption to maintenance and the
            // rest to the central one, so category 1 in company 2 is stored in 23.
            it["CODIGO_ALMOXARIFADO"] = plan.company * 10 + (plan.category == 1 ? 3 : plan.category == 2 ? 2 : 1);
            it["UTILIZACAO"] = plan.category == 2 ? "C" : plan.category == 12 ? "A" : "I";
            // The purchase unit stands in this column and the stock unit in UNIDADE_ENTRADA. The
            // quantities follow: QUANTIDADE_CONVERSAO counts purchase units, QUANTIDADE and
            // QUANTIDADE_UND stock units.
            it["CODIGO_UNIDADE_MEDIDA"] = m.purchaseUnit;
            it["UNIDADE_ENTRADA"] = m.unit;
            it["APLICACAO_DIRETA"] = plan.category == 2 && rnd_.chance(30) ? 1 : 0;
            if (remittance) it["SEQUENCIAL_NOTA_SAIDA"] = remittance;
            it["NCM"] = std::string(m.ncm) == "00000000" ? Value() : Value(m.ncm);
            it["QUANTIDADE"] = qtyStock;
            it["QUANTIDADE_UND"] = qtyStock;
            it["QUANTIDADE_CONVERSAO"] = qtyPurchase;
            it["QUANTIDADE_CONFERIDA"] = plan.situation == 'F' ? Value(qtyStock) : Value(0);
            // Cost of one stock unit after the discount. The scaling by a million around round2()
            // keeps eight decimals, so that small unit prices multiplied by large quantities stay
            // close to the total.
            it["VALOR_UNITARIO"] = round2(goods / qtyStock * 1e6) / 1e6;
            it["VALOR_UNITARIO_ITEM"] = unitPrice;
            // The average cost lies within 5 percent of this purchase in most rows and is 0 in the
            // others, so items without a known cost occur as well.
            it["CUSTO_MEDIO"] = rnd_.chance(70) ? Value(round2(goods / qtyStock * rnd_.real(0.95, 1.05) * 1e6) / 1e6) : Value(0);
            it["PERCENTUAL_DESCONTO_ITEM"] = discPct;
            it["VALOR_DESCONTO_ITEM"] = disc;
            it["PERCENTUAL_DESCONTO"] = 0;
            it["VALOR_DESCONTO"] = 0;
            it["PERCENTUAL_ACRESCIMO"] = 0;
            it["VALOR_ACRESCIMO"] = 0;
            it["VALOR_MERCADORIA"] = goods;
            it["VALOR_IPI"] = ipiValue;
            it["VALOR_FRETE"] = 0;
            it["VALOR_TOTAL"] = itemTotal;
            it["CODIGO_NATUREZA_OPERACAO"] = cfop;
            it["CODIGO_SITUACAO_TRIBUTARIA"] = cst;
            it["ICMS"] = icmsRate;
            it["REDUCAO_ICMS"] = reduction;
            it["BASE_CALCULO_ICMS"] = icmsBase;
            it["VALOR_ICMS_NFE"] = icmsValue;
            // Goods for use and consumption give no ICMS credit even when tax was charged.
            it["CREDITA_ICMS"] = icmsValue > 0 && plan.category != 2 ? 1 : 0;
            it["ALIQUOTA_ICMS_INTERNO"] = sameState || service ? 0 : 17;
            it["ICMS_DIFERIDO"] = 0;
            it["BASE_CALCULO_ICMS_ST"] = stBase;
            it["ALIQUOTA_ICMS_ST"] = stBase > 0 ? 17 : 0;
            it["VALOR_ICMS_ST"] = stValue;
            it["CREDITA_ICMS_ST"] = 0;
            it["SITUACAO_TRIBUTARIA_IPI"] = ipiRate > 0 ? "00" : "49";
            it["IPI"] = ipiRate;
            it["BASE_CALCULO_IPI"] = ipiRate > 0 ? goods : 0;
            it["VALOR_IPI_NFE"] = ipiValue;
            it["CREDITA_IPI"] = ipiRate > 0 ? 1 : 0;
            it["SITUACAO_TRIBUTARIA_PIS"] = pisCredit ? "50" : "70";
            it["SITUACAO_TRIBUTARIA_COFINS"] = pisCredit ? "50" : "70";
            it["CODIGO_BASE_CREDITO"] = baseCredito(use);
            // The leading digit decides: an operation code in the 3000s is an import and takes
            // credit type 108.
            it["CODIGO_TIPO_CREDITO"] = cfop / 1000 == 3 ? 108 : 101;
            it["CREDITA_PIS"] = pisCredit ? 1 : 0;
            it["CREDITA_COFINS"] = pisCredit ? 1 : 0;
            it["BASE_CALCULO_PIS"] = pisBase;
            it["BASE_CALCULO_COFINS"] = pisBase;
            it["ALIQUOTA_PIS"] = pisCredit ? 1.65 : 0;
            it["ALIQUOTA_COFINS"] = pisCredit ? 7.6 : 0;
            it["ALIQUOTA_PERCENTUAL_PIS"] = pisCredit ? 1.65 : 0;
            it["ALIQUOTA_PERCENTUAL_COFINS"] = pisCredit ? 7.6 : 0;
            // The factor is the rate of 1.65 percent as a fraction. It has to change together with
            // the rate columns above, and so does the COFINS factor below.
            it["VALOR_PIS_NFE"] = round2(pisBase * 0.0165);
            it["VALOR_COFINS_NFE"] = round2(pisBase * 0.076);
            it["BASE_CALCULO_ISS"] = issRate > 0 ? goods : 0;
            it["ALIQUOTA_ISS"] = issRate;
            it["VALOR_ISS"] = round2(goods * issRate / 100);
            it["IVA_CAIXA"] = foreignCompany ? Value(round2(goods * 0.10)) : Value();
            it["FORMA_CALCULO_DIFAL"] = sameState ? Value() : Value("U");
            it["LIBERADO_VALOR_ICMS_NFE"] = 0;
            it["LIBERADO_VALOR_IPI_NFE"] = 0;
            it["LIBERADO_VALOR_PIS_NFE"] = 0;
            it["LIBERADO_VALOR_COFINS_NFE"] = 0;
            it["LIBERADO_VALOR_ISS"] = 0;
            it["TRIBUTACAO_ALTERADA_MANUAL"] = rnd_.chance(3) ? 1 : 0;
            it["MOTREDADREM"] = 9;
            // Mirrors the item as the supplier's invoice shows it, in purchase units and at the
            // purchase price.
            if (plan.thirdPartyNfe) {
                NfeItem ni;
                ni.id = ids_item_nf_.next();
                // Ties the entry item to the line of the electronic invoice; it must be set before
                // the item is inserted below.
                it["ID_ITEM_NOTA"] = ni.id;
                ni.product = "F" + std::to_string(m.code);
                ni.description = m.name;
                ni.ncm = m.ncm;
                ni.unit = m.purchaseUnit;
                ni.material = m.code;
                // The supplier's side of the same trade is a sale, so the code starts with 5
                // within the state or 6 between states instead of 1 or 2.
                ni.cfop = (party.uf == companyUf ? 5000 : 6000) + 102;
                ni.quantity = qtyPurchase;
                ni.price = unitPrice;
                // The line total is taken before the discount, while the tax base follows the
                // entry item and is taken after it.
                ni.total = gross;
                ni.cst = cst;
                ni.base = icmsBase;
                ni.rate = icmsRate;
                nfeItems.push_back(ni);
            }
            it.insert();
            // Material and service values go to separate sums, which the header shows in separate
            // columns and adds up in its total.
            if (service) tot.services += goods;
            else tot.goods += goods;
            tot.ipi += ipiValue;
            tot.st += stValue;
        }
    }

    void cattleItems(Tables& t, int key, const Party& party, const std::string& companyUf, Totals& tot, std::vector<NfeItem>& nfeItems)
    {
        static const std::vector<std::pair<int, const char*>> species = {{1, "BOI"}, {2, "VACA"}, {3, "NOVILHA"}, {4, "BEZERRO"}, {5, "TOURO"}};
        const int count = rnd_.range(1, 2);
        int first = rnd_.range(0, 4);
        for (int k = 0; k < count; ++k) {
            // The second line is two places further on in the list of five, so it never repeats
            // the first species: starting at index 4, the next is 6 % 5 = 1.
            const auto& sp = species[std::size_t((first + k * 2) % 5)];
            const double heads = rnd_.range(8, 120);
            const double price = round2(rnd_.real(1800, 4200));
            const double total = round2(heads * price);
            const int cfop = cfopFor(companyUf, party.uf, 101);
            NfeItem ni;
            ni.id = ids_item_nf_.next();
            ni.product = "GADO-" + std::to_string(sp.first);
            ni.description = std::string(sp.second) + " PARA ABATE";
            ni.ncm = "01022990";
            ni.unit = "CB";
            ni.cfop = cfop;
            ni.quantity = heads;
            ni.price = price;
            ni.total = total;
            // Deferred ICMS: base and rate keep their default of 0, so the electronic line has no
            // tax, and the species row records a deferral of 100 percent.
            ni.cst = "051";
            nfeItems.push_back(ni);
            // Cattle has a row here instead of one in the entry items. It carries the id of the
            // electronic line, the same tie the material items have.
            t.especie.insert({++ids_especie_, key, ni.id, sp.first, heads, price, total, 0, "051", "051", "CB", cfop, 0, 0,
                              "49", "73", "73", Value(), 100});
            tot.goods += total;
            // invoice() works out the gross and net weight from this sum.
            tot.heads += heads;
        }
    }

    void returnItems(Tables& t, const Plan& plan, int key, const Party& customer, const std::string& companyUf,
                     const DateTime& emission, Totals& tot, std::vector<NfeItem>& nfeItems)
    {
        const int devId = ++ids_dev_;
        // A return needs a sale to refer to, so the order, the outgoing invoice and its items are
        // made along with it. The sale is dated 5 to 40 days before the return is issued.
        const int sale = ids_saida_.next();
        const DateTime saleDate{emission.days - rnd_.range(5, 40)};
        const int order = ids_pedido_.next();
        t.pedido.insert({order, 80000 + order, plan.company, customer.code, saleDate});
        // Half of the returns have an occurrence report, which links the entry to the sales order.
        if (rnd_.chance(50)) t.boletim.insert({++ids_boletim_, key, order});
        const int devNota = ++ids_dev_nota_;
        // Company 3 sells a single product, the soap with key 4, so its returns have one line.
        const bool soap = plan.company == 3;
        const int count = soap ? 1 : rnd_.range(1, 3);
        static const int meat[] = {1, 2, 3, 5};
        const int start = rnd_.range(0, 3);
        double saleTotal = 0, freight = 0;
        struct Line { int product; double qty, weight, price; };
        std::vector<Line> lines;
        for (int k = 0; k < count; ++k) {
            // At most three lines are taken from four products, going round the list, so no
            // product appears twice: a start of 3 gives 5, then 1.
            const int product = soap ? 4 : meat[(start + k) % 4];
            const bool byWeight = product != 4;
            const double qty = byWeight ? round2(rnd_.real(20, 900)) : rnd_.range(1, 40);
            const double price = byWeight ? round2(rnd_.real(22, 58)) : round2(rnd_.real(95, 140));
            // Meat is sold by weight, so quantity and weight are equal; a box of soap counts as 10
            // kilos.
            lines.push_back({product, qty, byWeight ? qty : qty * 10.0, price});
        }
        for (const Line& l : lines) saleTotal += round2(l.qty * l.price);
        // The sale's total is set 30 percent above the returned value, so the return covers a part
        // of that invoice.
        t.saida.insert({sale, plan.company, 60000 + sale, "1", "NFE", saleDate, customer.code, round2(saleTotal * 1.3)});
        t.dev.insert({devId, key, plan.company, customer.code, emission, Value(), Value()});
        t.devNota.insert({devNota, devId, sale});
        const int cfop = cfopFor(companyUf, customer.uf, 202);
        const double rate = companyUf == customer.uf ? 17 : 12;
        // Indexed by the product key, hence the empty first entry. The texts repeat the
        // descriptions in products().
        static const char* names[] = {"", "CARNE BOVINA - CONTRAFILÉ RESFRIADO", "CARNE BOVINA - PICANHA RESFRIADA",
                                      "CARNE BOVINA - ACÉM CONGELADO", "SABÃO EM BARRA 200G CX 50UN", "SEBO BOVINO INDUSTRIAL"};
        for (const Line& l : lines) {
            const double value = round2(l.qty * l.price);
            // Three lines in ten carry a freight of 2 percent of their value; the sum becomes the
            // header's freight.
            const double itemFreight = rnd_.chance(30) ? round2(value * 0.02) : 0;
            t.itemSaida.insert({sale, l.product, l.qty, l.weight, l.price, value});
            NfeItem ni;
            ni.id = ids_item_nf_.next();
            ni.product = std::to_string(10000 + l.product);
            ni.description = names[l.product];
            ni.ncm = l.product == 4 ? "34011190" : "02013000";
            ni.unit = l.product == 4 ? "CX" : "KG";
            ni.cfop = cfop;
            ni.quantity = l.qty;
            ni.price = l.price;
            ni.total = value;
            ni.cst = "000";
            ni.base = value;
            ni.rate = rate;
            nfeItems.push_back(ni);
            // The return item joins three things: the sale it came from, through devNota, the
            // electronic line, through ni.id, and the product. Value and tax are computed from the
            // same figures as the electronic line.
            t.devItem.insert({++ids_dev_item_, devNota, l.product, plan.company * 10 + 1, ni.id, l.qty, l.weight, l.price, cfop,
                              "000", rate, value, 0, round2(value * rate / 100), "49", "70", "70", itemFreight, 0, saleDate,
                              ni.ncm});
            tot.goods += value;
            freight += itemFreight;
        }
        tot.freight = round2(freight);
    }

    // Sequences go on after the keys the seed used.
    void continueSequences()
    {
        // Pairs each sequence with the last key written to its table. Tables whose keys come from
        // the shared counters report theirs through last(). A new table with a sequence needs a
        // line here, or the application would draw keys already taken.
        const std::vector<std::pair<const char*, int>> seqs = {
            {"NORVA_MAT.SQ_NOTA_ENTRADA", ids_nota_}, {"NORVA_MAT.SQ_ITEM_ENTRADA", ids_item_},
            {"NORVA_MAT.SQ_HISTORICO_ALTERACAO", ids_hist_}, {"NORVA_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA", ids_div_},
            {"NORVA_NFE.SQ_NOTA_FISCAL", ids_nf_.last()}, {"NORVA_NFE.SQ_ITEM_NOTA", ids_item_nf_.last()},
            {"NORVA_NFE.SQ_NOTA_FISCAL_CCE", ids_cce_}, {"NORVA_VEN.SQ_DEVOLUCAO_CLIENTE", ids_dev_},
            {"NORVA_VEN.SQ_DEVOLUCAO_CLIENTE_ITEM", ids_dev_item_}, {"NORVA_PEC.SQ_ITEM_ESPECIE_NOTA", ids_especie_}};
        for (const auto& [name, last] : seqs) {
            exec(std::string("DROP SEQUENCE ") + name);
            // With 40 invoices the sequence starts at 41; a table that got no rows starts at 1.
            exec(std::string("CREATE SEQUENCE ") + name + " START WITH " + std::to_string(last + 1) + " INCREMENT BY 1");
        }
    }
};

}  // namespace

// Runs all seeds in one transaction: an exception in any of them rolls the work back and goes on
// to the caller, so a half-filled demo is not committed.
void seedDemo(Connection& conn, const SeedOptions& options)
{
    conn.begin();
    try {
        // The base data comes first; the modules after it receive the connection and not the
        // seeder, so what they share with it is what stands in the database.
        Seeder(conn, options).run();
        seedDetalhe(conn);
        seedDetalheAbas(conn);
        seedItemTributos(conn);
        seedItemTributos2(conn);
        seedDevolucao(conn);
        // The same fallback as in the seeder's constructor. With no date given, each of these
        // calls reads the clock for itself.
        seedTitulos(conn, options.today.isValid() ? options.today : QDate::currentDate());
        seedEdoc(conn, options);
        seedSefaz(conn);
        seedCaixas(conn);
        seedEdocAcoes(conn);
        seedGado(conn, options.today.isValid() ? options.today : QDate::currentDate());
        seedTx2(conn);
        seedCTe(conn);
        seedMDFe(conn);
        seedCustos(conn);
        seedImpressao(conn);
        seedModalidade(conn);
        seedIntegracoes(conn);
        seedBoletos(conn, options.today.isValid() ? options.today : QDate::currentDate());
        seedBanco(conn);
        seedManager(conn);
        seedExpedicao(conn, options.today.isValid() ? options.today : QDate::currentDate());
        seedVendaCartao(conn);
        seedViagem(conn);
        seedModelos(conn);
        seedImpressaoFormulario(conn);
        seedRetencaoIva(conn);
        seedCertificado(conn);
        conn.commit();
    } catch (...) {
        // The transaction may already be closed at this point, for example after a commit that
        // went through in part, so the rollback is made only while one is open.
        if (conn.inTransaction()) conn.rollback();
        // Passes on the original exception, so the caller sees the cause and not the cleanup.
        throw;
    }
}

}  // namespace erp
