/*
 * Writes the current row of a dataset as members of a JSON object, guided by tables that pair a
 * dataset column with a member name and a value type. EscreveTabelaJSON walks a table in order and
 * hands each mapping to EscreveCampoJSON, which converts the field by its type or, when the
 * dataset has no such column, writes a default. Each table is a static local of its function,
 * built on the first call and returned by reference from then on. Tables made by chaves hold keys
 * and types alone, with both names empty, so they suit a lookup by key and not EscreveTabelaJSON.
 */
#include "printing/UDeDadosParaJSON.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FormatSettings.h"

#include <QDateTime>

namespace printing {

namespace data = platform::data;
namespace json = platform::json;

namespace {

using T = TJSONTipoCampo;

// The literals are read as Latin-1 when the table is built, so names written here must stay plain
// ASCII whatever the encoding of the source.
struct Linha {
    const char* coluna;   // the list key and dataset column; "" for none
    const char* api;
    T tipo;
};

// coluna serves twice, as the key of the row and as the column to look up. Lines with "" therefore
// share one key and differ only by their member name. The order of the lines becomes the order in
// which members are inserted.
TabelaJSON monta(std::initializer_list<Linha> linhas)
{
    TabelaJSON t;
    t.reserve(linhas.size());
    for (const Linha& l : linhas)
        t.push_back({QString::fromLatin1(l.coluna), TDeDadosParaJSON(QString::fromLatin1(l.coluna), QString::fromLatin1(l.api), l.tipo)});
    return t;
}

// Entries that name a record's fields by their key only: no column, no member.
TabelaJSON chaves(std::initializer_list<std::pair<const char*, T>> linhas)
{
    TabelaJSON t;
    for (const auto& [chave, tipo] : linhas) t.push_back({QString::fromLatin1(chave), TDeDadosParaJSON(QString(), QString(), tipo)});
    return t;
}

// Unknown counts as text, so a flag of such a field is judged by its first character and not by
// AsBoolean.
bool textual(data::FieldType t)
{
    return t == data::FieldType::String || t == data::FieldType::Memo || t == data::FieldType::Unknown;
}

}  // namespace

// A line with "" has no source and yields an empty text. Mixed-case keys such as SacadoTelefone
// are looked up as columns too, and fall back to the default when the dataset lacks them. The
// dates are typed tpString, so they go out as the field's own text and not in the tpDate layout.
const TabelaJSON& TabelaBoleto()
{
    static const TabelaJSON t = monta({
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento", T::tpString},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", T::tpString},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", T::tpString},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", T::tpString},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco", T::tpString},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ", T::tpString},
        {"EMAIL_FINANCEIRO", "SacadoEmail", T::tpString},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", T::tpString},
        {"BAIRRO", "SacadoEnderecoBairro", T::tpString},
        {"CEP", "SacadoEnderecoCep", T::tpString},
        {"CIDADE", "SacadoEnderecoCidade", T::tpString},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", T::tpString},
        {"ENDERECO", "SacadoEnderecoLogradouro", T::tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", T::tpString},
        {"UF", "SacadoEnderecoUf", T::tpString},
        {"NOME_CLIENTE", "SacadoNome", T::tpString},
        {"SacadoTelefone", "SacadoTelefone", T::tpString},
        {"SacadoCelular", "SacadoCelular", T::tpString},
        {"DATA_EMISSAO", "TituloDataEmissao", T::tpString},
        {"DATA_VENCIMENTO", "TituloDataVencimento", T::tpString},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero", T::tpString},
        {"NUMERO_TITULO", "TituloNumeroDocumento", T::tpString},
        {"VALOR", "TituloValor", T::tpMoney},
        {"ACEITE_COBRANCA", "TituloAceite", T::tpString},
        {"TituloDocEspecie", "TituloDocEspecie", T::tpString},
        {"", "TituloCodDesconto", T::tpString},
        {"DATA_DESCONTO", "TituloDataDesconto", T::tpString},
        {"DESCONTO", "TituloValorDescontoTaxa", T::tpString},
        {"", "TituloCodDesconto2", T::tpString},
        {"", "TituloDataDesconto2", T::tpString},
        {"", "TituloValorDescontoTaxa2", T::tpString},
        {"", "TituloCodigoJuros", T::tpString},
        {"", "TituloDataJuros", T::tpString},
        {"", "TituloValorJuros", T::tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", T::tpString},
        {"TituloDataMulta", "TituloDataMulta", T::tpString},
        {"MULTA", "TituloValorMultaTaxa", T::tpString},
        {"CODIGO_PROTESTO", "titulocodprotesto", T::tpString},
        {"DIAS_PROTESTO", "TituloPrazoProtesto", T::tpString},
        {"", "TituloCodBaixaDevolucao", T::tpString},
        {"", "TituloPrazoBaixa", T::tpString},
        {"", "TituloSacadorAvalista", T::tpString},
        {"", "TituloSacadorAvalistaEndereco", T::tpString},
        {"", "TituloSacadorAvalistaCidade", T::tpString},
        {"", "TituloSacadorAvalistaCEP", T::tpString},
        {"", "TituloSacadorAvalistaUF", T::tpString},
        {"", "TituloInscricaoSacadorAvalista", T::tpString},
        {"", "TituloEmissaoBoleto", T::tpString},
        {"", "TituloCategoria", T::tpString},
        {"", "TituloPostagemBoleto", T::tpString},
        {"", "TituloCodEmissaoBloqueto", T::tpString},
        {"", "TituloOutrosAcrescimos", T::tpString},
        {"", "TituloInformacoesAdicionais", T::tpString},
        {"", "TituloInstrucoes", T::tpString},
        {"", "TituloParcela", T::tpString},
        {"", "TituloVariacaoCarteira", T::tpString},
        {"", "TituloCodigoReferencia", T::tpString},
        {"", "TituloTipoCobranca", T::tpString},
        {"hibrido", "hibrido", T::tpBoolean},
    });
    return t;
}

const TabelaJSON& TabelaImpressao()
{
    static const TabelaJSON t = monta({{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", T::tpInteger}});
    return t;
}

const TabelaJSON& TabelaCedente()
{
    // The keys stand in chave only. NomeColunaAPI is empty in these rows, so whoever uses them
    // must take the member name from the key.
    static const TabelaJSON t = chaves({{"CedenteRazaoSocial", T::tpString}, {"CedenteNomeFantasia", T::tpString},
                                        {"CedenteCPFCNPJ", T::tpString}, {"CedenteEnderecoLogradouro", T::tpString},
                                        {"CedenteEnderecoNumero", T::tpString}, {"CedenteEnderecoComplemento", T::tpString},
                                        {"CedenteEnderecoBairro", T::tpString}, {"CedenteEnderecoCEP", T::tpString},
                                        {"CedenteEnderecoCidadeIBGE", T::tpString}, {"CedenteTelefone", T::tpString},
                                        {"CedenteEmail", T::tpString}});
    return t;
}

const TabelaJSON& TabelaConta()
{
    static const TabelaJSON t = chaves({{"ContaCodigoBanco", T::tpString}, {"ContaAgencia", T::tpString},
                                        {"ContaAgenciaDV", T::tpString}, {"ContaNumero", T::tpString},
                                        {"ContaNumeroDV", T::tpString}, {"ContaTipo", T::tpString},
                                        {"ContaCodigoBeneficiario", T::tpString}, {"ContaCodigoEmpresa", T::tpString},
                                        {"ContaValidacaoAtiva", T::tpBoolean}, {"ContaImpressaoAtualizada", T::tpBoolean}});
    return t;
}

const TabelaJSON& TabelaConvenio()
{
    static const TabelaJSON t = chaves({{"ConvenioNumero", T::tpString}, {"ConvenioDescricao", T::tpString},
                                        {"ConvenioCarteira", T::tpString}, {"ConvenioEspecie", T::tpString},
                                        {"ConvenioPadraoCNAB", T::tpString}, {"ConvenioReiniciarDiariamente", T::tpBoolean},
                                        {"ConvenioNumeroRemessa", T::tpString}, {"ConvenioUtilizaVan", T::tpBoolean},
                                        {"Conta", T::tpInteger}, {"ConvenioDensidaDeRemessa", T::tpInteger},
                                        {"ConvenioApiId", T::tpString}, {"ConvenioApiKey", T::tpString},
                                        {"ConvenioApiSecret", T::tpString}, {"ConvenioEstacao", T::tpString},
                                        {"ConvenioNossoNumeroBanco", T::tpBoolean}});
    return t;
}

// Reads the row the dataset stands on and does not move it. At most one member is inserted: a
// tpNumeric or tpMoney mapping over a field of another type than those tested below inserts
// nothing, not even the default.
void EscreveCampoJSON(const TDeDadosParaJSON& mapa, data::DataSet& dados, json::Object& objeto)
{
    const QString& nome = mapa.NomeColunaAPI();
    // An empty column name skips the lookup and takes the same path as a column the dataset does
    // not have.
    const data::Field* f = mapa.NomeColunaDataSet().isEmpty() ? nullptr : dados.FindField(mapa.NomeColunaDataSet());
    // The service still gets the member when there is no column: empty text, false, an empty value
    // for dates, or 0. The 0 of a money member is a number, while a filled one is formatted text.
    if (!f) {
        switch (mapa.TipoDoCampoJSON()) {
        case T::tpString: objeto.insert(nome, QString()); break;
        case T::tpBoolean: objeto.insert(nome, false); break;
        case T::tpDate:
        case T::tpDateTime: objeto.insert(nome, json::Value()); break;
        case T::tpNumeric:
        case T::tpInteger:
        case T::tpMoney: objeto.insert(nome, 0); break;
        }
        return;
    }
    const data::FieldType tipo = f->DataType();
    switch (mapa.TipoDoCampoJSON()) {
    case T::tpString: {
        QString s = f->AsString();
        // Only the capital A with acute loses its accent: "PARANÁ" becomes "PARANA", while "São"
        // stays as it is. The change is made on the local copy, not in the dataset.
        objeto.insert(nome, s.replace(QChar(0x00C1), QLatin1Char('A')));
        break;
    }
    case T::tpNumeric:
        // A Float field goes out as text and an Integer field as a 64-bit number, so the JSON type
        // of the member follows the column's type.
        if (tipo == data::FieldType::Float) objeto.insert(nome, f->AsString());
        else if (tipo == data::FieldType::Integer) objeto.insert(nome, qint64(f->AsLargeInt()));
        break;
    case T::tpInteger: objeto.insert(nome, f->AsInteger()); break;
    case T::tpBoolean:
        if (textual(tipo)) {
            const QString s = f->AsString();
            // Only the first character decides: "True" and "yes" give true, while "S", "1" and "
            // T" give false. The empty test must come first, because at(0) needs at least one
            // character.
            objeto.insert(nome, !s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0)));
        } else {
            objeto.insert(nome, f->AsBoolean());
        }
        break;
    case T::tpDate:
        // Blank is tested on the text before the conversion, so an unfilled date becomes an empty
        // value and never a made-up day. 5 March 2024 is written "05-03-2024", day first.
        if (f->AsString().trimmed().isEmpty()) objeto.insert(nome, json::Value());
        else objeto.insert(nome, f->AsDateTime().toString(QStringLiteral("dd-MM-yyyy")));
        break;
    case T::tpDateTime:
        // The quoted T is a literal, MM is the month and mm the minutes: 5 March 2024 at
        // 14:07:09.250 gives "05-03-2024T14:07:09.250".
        if (f->AsString().trimmed().isEmpty()) objeto.insert(nome, json::Value());
        else objeto.insert(nome, f->AsDateTime().toString(QStringLiteral("dd-MM-yyyy'T'HH:mm:ss.zzz")));
        break;
    case T::tpMoney:
        // The amount goes out as text with grouped thousands and two decimals, so it is not a JSON
        // number. A column of another type than Float leaves the member out.
        if (tipo == data::FieldType::Float) objeto.insert(nome, data::formatFloat(QStringLiteral("#,##0.00"), f->AsFloat()));
        break;
    }
}

// The caller positions the dataset first. One call covers one row, so a body with several titles
// needs one object and one call for each.
void EscreveTabelaJSON(const TabelaJSON& tabela, data::DataSet& dados, json::Object& objeto)
{
    for (const ItemTabelaJSON& item : tabela) EscreveCampoJSON(item.mapa, dados, objeto);
}

}  // namespace printing
