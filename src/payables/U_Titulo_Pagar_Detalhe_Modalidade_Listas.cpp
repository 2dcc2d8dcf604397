// The four banks whose payment forms come from the database (Banrisul, Safra, Sofisa, Sicoob):
// their tabs share one design, and what each code shows and what a new row starts with are
// the tables below, not code per bank.

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

using modalidade::edita;
using modalidade::grupo;

QString L(const char* s) { return QString::fromUtf8(s); }

// Tests for a whole word in a space-separated list. With "01 10", the code "10" is found but "0"
// is not, which a plain substring search would get wrong. An empty code or an empty list gives
// false, so "" in the tables means no codes.
bool em(const QString& c, const char* lista)
{
    return !c.isEmpty() && QString::fromLatin1(lista).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(c);
}

// True for both editing and inserting, and false for a null data set, so callers can pass
// MainTable untested. Field writes outside these two states are avoided through this test.
bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

// ---- what each code shows (screen step) ----

struct TTelaLista {
    // Compared with == against TAbaLista::banco; whole bank numbers are exact in a double.
    double banco;
    // mostraFormaLista tests the page lists in the order conta, titulo, contas, tributo,
    // paginaPix, so a code entered in two of them would open the first page.
    const char* conta;          // the account page
    // For the other codes of conta the group is shown but disabled, because the code itself
    // decides the compensation.
    const char* grupoLivre;     // of those, the ones whose compensation group stays enabled
    const char* doc;            // codes that write "700" into CODIGO_COMPENSACAO
    const char* ted;            // codes that write "018"
    const char* pix;            // codes that write "009" and open the PIX controls (Banrisul)
    // When false, as for Banrisul, the compensation is also written while inserting, and codes
    // without one leave the field untouched.
    bool soEdicao;              // the codes write only while editing; the other account codes clear it then
    const char* titulo;         // the title-liquidation page
    const char* contas;         // bills and taxes with bar code
    const char* tributo;        // the tax page
    const char* exercicioLongo; // exercise "DDMMAAAA" (8), the others "MMAAAA" (6)
    const char* paginaPix;      // the PIX page (Sofisa)
};

// One row per bank; Safra is absent because mostraFormaLista handles 422 in a branch of its own.
// Reading example: for bank 41, code "43" opens the account page, disables the compensation group
// and writes "018".
const TTelaLista kTelas[] = {
    {41, "01 03 05 10 41 43 45", "01 10", "03 05", "41 43", "45", false, "20 30 31", "11", "16 17 18", "16 18", ""},
    {637, "01 03 04 05 41 43 44 50 70", "01 04 05 50 70", "03", "41 43 44", "", true, "30 31", "11",
     "16 17 18 19 20 21 22 23 24 25 26 27", "16 18", "45 47"},
    {756, "01 03 05 41 43", "01 05", "03", "41 43", "", true, "30 31", "11", "16 17 18", "16 18", ""},
};

// ---- what a new row starts with (insert-time step) ----

enum Limpa : unsigned {
    Boleto = 1u << 0,         // bar code, typed-line blocks, due and payment dates
    Fgts = 1u << 1,
    Tributo = 1u << 2,
    Inss = 1u << 3,
    Transferencia = 1u << 4,  // compensation, service-type complement, TED purpose, payment indicator
    Conta = 1u << 5,
    Pix = 1u << 6,
    BlocosDatas = 1u << 7,    // typed-line blocks and both boleto dates only
    ValorDocumento = 1u << 8,
    Indicativo = 1u << 9,
    FinalidadeDoc = 1u << 10,
    // Empties the unbound bar-code edit of the title page, which does not follow the fields when
    // they are cleared.
    CodBarLivre = 1u << 11,
    // Clears ID_TIPO_CODBAR and the two captions beside the title page's bank and bar-code type.
    ReiniciaCodBar = 1u << 12,
    FechaGrid = 1u << 13,
    Camara = 1u << 14,        // compensation, service-type complement and TED purpose
    ReferenciaNaoDe16 = 1u << 15,  // reference number and INSS code, except for code 16
};

// Conta runs the extra block of ajustaCamposLista that sets the compensation, the purposes and the
// complement; Outro skips it.
enum class Grupo { Conta, Outro };

// One row tells what a new record of these codes loses and receives. The first row that matches
// both the bank and the code is used, so a code should stand in one row per bank.
struct TInsercaoLista {
    double banco;
    const char* codigos;
    Grupo grupo;
    unsigned limpa;
    const char* finalidadeDoc;   // written when not null
    // When false, V_ModalidadePagamento keeps the earlier code, as for Sofisa's "45" and "47".
    bool registra;               // V_ModalidadePagamento takes the code
    // Account groups only.
    const char* semReinicio;     // V_ModalidadePagamento among these keeps the bar-code type
    const char* grupoTravado;    // compensation group disabled, "700" for 03 and "018" for the others
    bool fixosSoVazios;          // TED purpose, DOC purpose and complement only when empty
};

// Transferencia is left out because the account block handles those fields itself. Clearing them
// here would also wipe the purposes and complement that Banrisul's row, with fixosSoVazios, means
// to keep.
constexpr unsigned kContaLimpa = Boleto | Fgts | Tributo | Inss | Indicativo | ValorDocumento | CodBarLivre | FechaGrid;
// Transferencia does not cover FINALIDADE_DOC; the rows with this mask write "3" into it
// afterwards.
constexpr unsigned kTituloLimpa = Transferencia | Fgts | Tributo | Inss | Boleto;
// Fgts, Tributo and Inss are missing because these codes use the tax page, whose entries would be
// lost. The reference number and INSS code are instead handled by ReferenciaNaoDe16, according to
// the code.
constexpr unsigned kTributoLimpa = Transferencia | Boleto | ValorDocumento | CodBarLivre | ReiniciaCodBar | FechaGrid | ReferenciaNaoDe16;

// Reading example: a new Sofisa record with code "30" matches the row "30 31". It loses the fields
// of kTituloLimpa, gets "3" as its DOC purpose and is remembered in V_ModalidadePagamento.
const TInsercaoLista kInsercoes[] = {
    {41, "01 03 10 41 43 45", Grupo::Conta, kContaLimpa, nullptr, true, "01 03 10 41 43 45", "03 41 43 10", true},
    {41, "20 30 31", Grupo::Outro, kTituloLimpa, "3", true, "", "", false},
    {41, "16 17 18", Grupo::Outro, kTributoLimpa, "3", true, "", "", false},
    {637, "01 03 05 41 43 44 50 70", Grupo::Conta, kContaLimpa, nullptr, true, "01 03 05 41 43 44", "03 41 43 44", false},
    {637, "30 31", Grupo::Outro, kTituloLimpa, "3", true, "", "", false},
    {637, "16 17 18 19 20 21 22 23 24 25 26 27", Grupo::Outro, kTributoLimpa, "3", true, "", "", false},
    {637, "45 47", Grupo::Outro, Conta | Pix | BlocosDatas, nullptr, false, "", "", false},
    {756, "01 03 05 41 43", Grupo::Conta, kContaLimpa, nullptr, true, "01 03 05 41 43", "03 41 43", false},
    {756, "30 31", Grupo::Outro, kTituloLimpa, "3", true, "", "", false},
    {756, "16 17 18", Grupo::Outro, kTributoLimpa, "3", true, "", "", false},
    {422, "CC DOC TED CHQ", Grupo::Outro, Boleto | Fgts | Tributo | Inss | ValorDocumento | FinalidadeDoc | CodBarLivre | FechaGrid,
     nullptr, true, "", "", false},
    {422, "CAB COB", Grupo::Outro, Camara | Fgts | Tributo | Inss | Boleto | FinalidadeDoc | ReiniciaCodBar, nullptr, true, "", "", false},
};

// BlocosDatas clears this same list without CODIGO_BARRA_BOLETO, so a mask with that bit alone
// leaves the bar code in place.
const char* const kCamposBoleto[] = {"CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                     "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"};
const char* const kCamposFgts[] = {"ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL"};
const char* const kCamposTributo[] = {"CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE",
                                      "NOME_CONTRIBUINTE", "EXERCICIO", "VALOR_OUTRAS_ENTIDADES"};
const char* const kCamposInss[] = {"CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
// BANCO_CREDITO is the bank name that BancoFornecedorListaExit derives from the bank code, so it
// has to be cleared together with the code.
const char* const kCamposConta[] = {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                    "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
const char* const kCamposPix[] = {"TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE"};

ui::Label* rotulo(QWidget* p, const QString& nome, const QString& texto, int l, int t, int w = 100)
{
    auto* x = new ui::Label(p, nome, texto);
    ui::setBounds(x, l, t, w, 16);
    return x;
}

// A data-bound group's item chosen by the program: the field takes its value too.
void escolhe(ui::DBRadioGroup* g, data::DataSet* ds, int i)
{
    // Outside editing only the display changes. QStringList::value gives an empty string for an
    // index out of range, so -1 empties the field rather than failing.
    if (emEdicao(ds)) ds->FieldByName(g->DataField()).SetAsString(g->Values.value(i));
    g->SetItemIndex(i);
}

// X becomes the active page of its control, the only one with a visible tab.
void mostra(ui::PageControl* pc, ui::TabSheet* x)
{
    for (int i = 0; i < pc->PageCount(); ++i)
        if (pc->Pages(i) != x) pc->Pages(i)->SetTabVisible(false);
    x->SetTabVisible(true);
    pc->SetActivePage(x);
}

}  // namespace

// ---- creation ----

void TF_Titulo_Pagar_Detalhe_Modalidade::criaAbaLista(TAbaLista& b, double banco, const QString& nome, const QString& caption,
                                                      const QString& tab)
{
    // If the owner is not the detail form, the source stays null and the controls are created
    // without data.
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    // Two banks depart from the shared design: Safra has no bills or tax page, and many Sicoob
    // controls have fixed names instead of names built from nome.
    const bool safra = banco == 422, sicoob = banco == 756;
    b.banco = banco;
    b.nome = nome;
    b.aba = new ui::TabSheet(PageControl1, tab, caption);

    // The payment form, from the bank's list.
    auto* topo = new ui::Panel(b.aba, "pnl" + nome + "Modalidade");
    topo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(topo, ui::Align::Top, 32);
    rotulo(topo, "lbl" + nome + "Modalidade", L("Forma de Lançamento"), 8, 8, 130);
    b.formas = new ui::DBLookupComboBox(topo, sicoob ? QStringLiteral("DBLkC_ModalidadeSicoob") : "cmb" + nome + "Modalidade");
    b.formas->SetDataSource(ds);
    b.formas->SetDataField(QStringLiteral("MODALIDADE_PAGAMENTO"));
    b.formas->SetListSource(&DS_ModalidadePagFor);
    b.formas->SetKeyField(QStringLiteral("MODALIDADE_PAGAMENTO"));
    b.formas->SetListField(QStringLiteral("DESCRICAO_MODALIDADE"));
    ui::setBounds(b.formas, 150, 4, 500, 24);
    // The handlers capture b by reference, so the TAbaLista passed in has to stay at the same
    // address for as long as its controls exist.
    b.formas->OnChange = [this, &b](QObject*) { FormaLancamentoListaChange(b); };

    // The favoured party.
    const QString pnlFavorecido = banco == 41    ? QStringLiteral("PnlBanrisulFavorecido")
                                  : safra        ? QStringLiteral("PnlSafraFavorecido")
                                  : banco == 637 ? QStringLiteral("pnlSofisaFavorecido")
                                                 : QStringLiteral("PnlFavorecidoCPF_CNPJSicoob");
    b.favorecido = new ui::Panel(b.aba, pnlFavorecido);
    b.favorecido->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(b.favorecido, ui::Align::Top, 60);
    rotulo(b.favorecido, "lbl" + nome + "Favorecido", QStringLiteral("Favorecido"), 8, 7);
    edita(b.favorecido, "edt" + nome + "Favorecido", ds, "RAZAO_SOCIAL_FAVORECIDO", 150, 4, 500);
    auto* pessoa = grupo(b.favorecido, "rg" + nome + "TipoPessoa", QString(), ds, "TIPO_PESSOA_FAVORECIDO", {L("Física"), L("Jurídica")},
                         {"F", "J"}, 2);
    ui::setBounds(pessoa, 660, 2, 200, 56);
    rotulo(b.favorecido, "lbl" + nome + "CNPJCPF", QStringLiteral("CNPJ/CPF"), 8, 36);
    edita(b.favorecido, "edt" + nome + "CNPJCPF", ds, "CNPJ_CPF_FAVORECIDO", 150, 33, 160);

    b.paginas = new ui::PageControl(b.aba, sicoob ? QStringLiteral("PgCSicoob") : "pgc" + nome + "TipoDocumentos");
    ui::setAlign(b.paginas, ui::Align::Client);
    // Sicoob takes its page name whole from the second argument; the others join "tab", nome and
    // the first. A nome of "Sofisa" with "TT" gives "tabSofisaTT".
    auto pagina = [&](const char* banrisul, const char* sicoobNome, const char* texto) {
        const QString n = sicoob ? QString::fromLatin1(sicoobNome) : "tab" + nome + QString::fromLatin1(banrisul);
        return new ui::TabSheet(b.paginas, n, L(texto));
    };
    b.conta = pagina("ContaCorrente", "TbSCreditoCCSicoob", "Crédito em Conta");
    b.titulo = pagina(safra ? "Titulo" : "TT", "TbSDupBancariaSicoob", "Liquidação de Títulos");
    // For Safra these two pages are not created, and the tests of b.contas and b.tributo further
    // down then skip their contents.
    if (!safra) {
        b.contas = pagina("ContasTributosComCodigoBarras", "TbSContasTributosComCodigoBarrasSicoob", "Contas e Tributos com Código de Barras");
        b.tributo = pagina("Tributo", "TbSTributoSicoob", "Tributo");
    }

    // Account credit: the compensation group and the supplier's bank and account.
    QWidget* c = b.conta;
    b.pnlCompensacao = new ui::Panel(c, "pnl" + nome + "CamaraCompensacao");
    b.pnlCompensacao->SetBevelOuter(ui::BevelKind::None);
    ui::setBounds(b.pnlCompensacao, 8, 4, 430, 60);
    const QStringList itens = safra ? QStringList{"DOC", "TED", "CC"} : banco == 41 ? QStringList{"DOC", "TED", "PIX"} : QStringList{"DOC", "TED"};
    // Items and values pair by position, so the list is cut to the number of items: with DOC and
    // TED the values are "700" and "018", and "009" remains only where PIX is offered. Safra uses
    // its own three values.
    const QStringList valores = safra ? QStringList{"01", "02", "03"} : QStringList{"700", "018", "009"}.mid(0, itens.size());
    b.compensacao = grupo(b.pnlCompensacao, sicoob ? QStringLiteral("cxDBRadioGroup28") : "rgp" + nome + "CamaraCompensacao",
                          L("Câmara de Compensação"), ds, "CODIGO_COMPENSACAO", itens, valores, itens.size());
    ui::setBounds(b.compensacao, 0, 0, 420, 56);
    if (banco == 41 || safra)
        b.compensacao->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::rgpBanrisulCamaraCompensacaoClick);
    const char* const rotulos[] = {"Banco", "Agência", "Dígito", "Conta", "Dígito"};
    const char* const campos[] = {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                  "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
    const QString nomes[] = {sicoob ? QStringLiteral("DBEdit156") : "edt" + nome + "BancoFornecedor", "edt" + nome + "Agencia",
                             "edt" + nome + "DigitoAgencia", "edt" + nome + "Conta", "edt" + nome + "DigitoConta"};
    // Addresses of the pointers in b, so that the loop below stores each new edit in its field.
    // The arrays run in parallel: entry 1 in all of them describes the branch number, with its
    // label at 8 and its edit at 88.
    ui::DBEdit** edits[] = {&b.bancoFornecedor, &b.agencia, &b.digitoAgencia, &b.conta_, &b.digitoConta};
    const int xs[] = {8, 8, 240, 400, 640};
    const int ys[] = {76, 108, 108, 108, 108};
    const int ws[] = {70, 90, 40, 120, 40};
    for (int i = 0; i < 5; ++i) {
        rotulo(c, "lbl" + nome + QString::number(i), L(rotulos[i]), xs[i], ys[i] + 3, 70);
        *edits[i] = edita(c, nomes[i], ds, campos[i], xs[i] + 80, ys[i], ws[i]);
    }
    b.psqBanco = new ui::SpeedButton(c, sicoob ? QStringLiteral("SpeedButton29") : "btn" + nome + "BancoFornecedor", QStringLiteral("..."));
    ui::setBounds(b.psqBanco, 162, 76, 24, 22);
    auto* nomeBanco = new ui::DBText(c, "DBText" + nome + "BancoCredito");
    nomeBanco->SetDataSource(ds);
    nomeBanco->SetDataField(QStringLiteral("BANCO_CREDITO"));
    ui::setBounds(nomeBanco, 194, 78, 480, 20);
    b.bancoFornecedor->OnExit = [this, &b](QObject*) { BancoFornecedorListaExit(b); };

    // Title liquidation: the issuing bank, its bar-code type and a bar code.
    QWidget* t = b.titulo;
    rotulo(t, "lbl" + nome + "BancoTT", QStringLiteral("Banco"), 8, 11, 70);
    // Bound to the same field as the account page's bank edit, so the two pages share one supplier
    // bank. BancoFornecedorTTExit later recognises the page by this very pointer.
    b.bancoFornecedorTT = edita(t, sicoob ? QStringLiteral("DBEdtCodBancoFornSicoob") : "edt" + nome + "BancoFornecedorTT", ds,
                                "CODIGO_BANCO_FORNECEDOR", 88, 8, 70);
    auto* psqTT = new ui::SpeedButton(t, sicoob ? QStringLiteral("SpBBancoFornSicoob") : "btn" + nome + "BancoTT", QStringLiteral("..."));
    ui::setBounds(psqTT, 162, 8, 24, 22);
    b.nomeBancoTT = rotulo(t, "LblBancoForn" + nome, QString(), 194, 11, 300);
    rotulo(t, "lbl" + nome + "TipoCodBarTT", QStringLiteral("Tipo CodBar"), 8, 43, 80);
    edita(t, sicoob ? QStringLiteral("DBEdTipoCodBarSicoob") : "edt" + nome + "TipoCodBarraTT", ds, "ID_TIPO_CODBAR", 88, 40, 70);
    b.nomeTipoCodBar = rotulo(t, "lbl" + nome + "TipoCodBarra", QString(), 194, 43, 300);
    rotulo(t, "lbl" + nome + "CodBarra", L("Código de Barra"), 8, 75, 80);
    // A plain edit without a field, so its text stays until a program step replaces it;
    // ajustaCamposLista empties it for a new record.
    b.codBarLivre = new ui::Edit(t, sicoob ? QStringLiteral("EdtCodBarraSicoob") : "edt" + nome + "CodBarraTT");
    b.codBarLivre->setMaxLength(kLimiteCodigoDigitado);
    ui::setBounds(b.codBarLivre, 88, 72, 420, 22);

    if (b.contas) criaAbaContas(banco, b.contas, nome, "RdGTipoLayoutTributos" + nome);
    // The layout group is taken from the last entry of AbasContas, and only if that entry belongs
    // to this bank's page. Otherwise the last entry is another bank's and its group must not be
    // used here.
    if (AbasContas.size() && AbasContas.back().aba == b.contas) b.layoutTributos = AbasContas.back().layout;

    // Taxes: the exercise, then the reference number and the INSS payment code.
    if (b.tributo) {
        QWidget* x = b.tributo;
        // The caption is provisional: mostraFormaLista changes it, and the length of the edit, to
        // suit the code.
        b.lblExercicio = rotulo(x, "lbl" + nome + "Exercicio", L("Exercício (DDMMAAAA)"), 8, 11, 200);
        b.exercicio = edita(x, "edt" + nome + "Exercicio", ds, "EXERCICIO", 240, 8, 100);
        auto* lblRef = rotulo(x, "lbl" + nome + "Referencia", L("Nº Referência (Tributo)"), 8, 43, 200);
        auto* edtRef = edita(x, "edt" + nome + "Referencia", ds, "NUMERO_REFERENCIA_TRIBUTO", 240, 40, 200);
        auto* lblCod = rotulo(x, "lbl" + nome + "CodigoPagamento", L("Código Pagamento INSS"), 8, 75, 200);
        auto* edtCod = edita(x, sicoob ? QStringLiteral("Edt_CodigoPagamentoSicoob") : "edt" + nome + "TributoCodPagamento", ds,
                             "CODIGO_PARAMETRO_PAG_INSS", 240, 72, 80);
        auto* psqCod = new ui::SpeedButton(x, sicoob ? QStringLiteral("SpBCodigoPagamentoSicoob") : "btn" + nome + "TributoCodPagamento",
                                           QStringLiteral("..."));
        ui::setBounds(psqCod, 324, 72, 24, 22);
        auto* descCod = new ui::DBText(x, "DBText" + nome + "CodigoPagamento");
        descCod->SetDataSource(ds);
        descCod->SetDataField(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"));
        ui::setBounds(descCod, 356, 74, 500, 20);
        // Kept as one list because mostraFormaLista shows or hides these six together, for code
        // "16".
        b.referencia = {lblRef, edtRef, lblCod, edtCod, psqCod, descCod};
        rotulo(x, "lbl" + nome + "Receita", L("Código Receita (Tributo)"), 8, 107, 200);
        edita(x, "edt" + nome + "Receita", ds, "CODIGO_RECEITA_TRIBUTO", 240, 104, 80);
        rotulo(x, "lbl" + nome + "Contribuinte", "Contribuinte", 8, 139, 200);
        edita(x, "edt" + nome + "Contribuinte", ds, "ID_CONTRIBUINTE", 240, 136, 160);
        edita(x, "edt" + nome + "NomeContribuinte", ds, "NOME_CONTRIBUINTE", 410, 136, 400);
        rotulo(x, "lbl" + nome + "Outras", "Valor Outras Entidades", 8, 171, 200);
        edita(x, "edt" + nome + "Outras", ds, "VALOR_OUTRAS_ENTIDADES", 240, 168, 120);
    }

    if (safra) {
        // The Safra file's document type and occurrence on both pages.
        const QStringList tipos = {"Duplicata", "Nota Fiscal", L("Nota Promissória"), "Recibo", "Fatura", "Outros"};
        const QStringList valoresTipo = {"DUP", "NF", "NP", "RC", "FAT", "OUT"};
        // The account and title pages each have their own pair of groups, but both pairs write
        // TIPO_DOCUMENTO and INDICATIVO_FORMA_PAGAMENTO. Position 5, "OUT", is the default that
        // mostraFormaLista chooses, so reordering the items would change it.
        rgSafraTipoDocumento = grupo(c, "rgSafraTipoDocumento", "Tipo de Documento", ds, "TIPO_DOCUMENTO", tipos, valoresTipo, 6);
        ui::setBounds(rgSafraTipoDocumento, 8, 140, 860, 56);
        rgSafraCodigoOcorrencia = grupo(c, "rgSafraCodigoOcorrencia", L("Código Ocorrência"), ds, "INDICATIVO_FORMA_PAGAMENTO",
                                        {L("Inclusão")}, {"01"}, 1);
        ui::setBounds(rgSafraCodigoOcorrencia, 8, 202, 300, 56);
        rgSafraTipoDocumentoTT = grupo(t, "rgSafraTipoDocumentoTT", "Tipo de Documento", ds, "TIPO_DOCUMENTO", tipos, valoresTipo, 6);
        ui::setBounds(rgSafraTipoDocumentoTT, 8, 288, 860, 56);
        rgSafraCodigoOcorrenciaTT = grupo(t, "rgSafraCodigoOcorrenciaTT", L("Código Ocorrência"), ds, "INDICATIVO_FORMA_PAGAMENTO",
                                          {L("Inclusão")}, {"01"}, 1);
        ui::setBounds(rgSafraCodigoOcorrenciaTT, 8, 348, 300, 56);
    }
}

// Banrisul's PIX controls sit on its account page.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaBanrisulPix()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    // These are second pointers to controls of the Banrisul tab, not new controls. criaAbaLista
    // has to have run for Banrisul first, or there would be nothing to copy.
    tabBanrisul = Banrisul.aba;
    rgpBanrisulCamaraCompensacao = Banrisul.compensacao;
    edtBanrisulBanco = Banrisul.bancoFornecedor;
    edtBanrisulAgencia = Banrisul.agencia;
    edtBanrisulDigitoAgencia = Banrisul.digitoAgencia;
    edtBanrisulConta = Banrisul.conta_;
    edtBanrisulDigitoConta = Banrisul.digitoConta;
    btnBanrisulBancoFornecedor = Banrisul.psqBanco;
    pnlBanrisulPix = new ui::Panel(Banrisul.conta, QStringLiteral("pnlBanrisulPix"));
    ui::setBounds(pnlBanrisulPix, 8, 140, 860, 190);
    const QStringList tipos = {"Telefone", "E-mail", "CPF/CNPJ", L("Chave Aleatória"), L("Dados Bancários")};
    // The order matters: ajustaCamposLista treats positions below 4 as transfers by key and
    // position 4, the bank data, as a transfer to an account.
    ckb_Banrisul_tipo_chave_pix = grupo(pnlBanrisulPix, "ckb_Banrisul_tipo_chave_pix", QStringLiteral("Tipo PIX"), ds, "TIPO_CHAVE", tipos,
                                        {"01", "02", "03", "04", "05"}, 5);
    ui::setBounds(ckb_Banrisul_tipo_chave_pix, 8, 4, 844, 56);
    // No member keeps this group. The screen step and the compensation click find it by its name
    // with findChild and use the result untested, so the name must stay the same in all three
    // places.
    auto* tipoConta = grupo(pnlBanrisulPix, "ckb_Banrisul_tipo_conta_pix", "Tipo da Conta", ds, "TIPO_CONTA",
                            {"Conta Corrente", L("Conta Poupança")}, {"01", "02"}, 2);
    ui::setBounds(tipoConta, 8, 64, 400, 56);
    rotulo(pnlBanrisulPix, "lblBanrisulChavePix", QStringLiteral("Chave PIX"), 8, 136, 90);
    edt_Banrisul_chave_pix = new ui::DBMemo(pnlBanrisulPix, QStringLiteral("edt_Banrisul_chave_pix"));
    edt_Banrisul_chave_pix->SetDataSource(ds);
    edt_Banrisul_chave_pix->SetDataField(QStringLiteral("CHAVE_PIX"));
    ui::setBounds(edt_Banrisul_chave_pix, 100, 128, 500, 50);
    // One click runs both handlers, first the one given the type group and the key memo, then the
    // click step that the program also calls directly.
    ckb_Banrisul_tipo_chave_pix->OnClick = [this](QObject* s) {
        TipoChavePropertiesChange(ckb_Banrisul_tipo_chave_pix, edt_Banrisul_chave_pix, false);
        ckb_Banrisul_tipo_chave_pixClick(s);
    };
    edt_Banrisul_chave_pix->OnKeyPress = [this](QObject*, QChar& k) { ChaveKeyPress(ckb_Banrisul_tipo_chave_pix, edt_Banrisul_chave_pix, k); };
    edt_Banrisul_chave_pix->OnExit = [this](QObject*) { ChaveExit(ckb_Banrisul_tipo_chave_pix, edt_Banrisul_chave_pix); };
}

// ---- the lists ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreListasModalidadeBanco()
{
    const double banco = MainTable && MainTable->Active() ? campo("CODIGO_BANCO_MODALIDADE").AsFloat() : 0;
    for (data::Query* q : {&Q_ModalidadePagFor, &Q_FinalidadeDocPagto, &Q_CompTipoServicoPagto, &Q_FinalidadeTedPagto}) {
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(banco);
        q->Open();
    }
}

// Finds the tab by the bank of the current row. The result is null when the table is missing or
// closed or the bank is not one of AbasLista, so a caller has to test it.
TAbaLista* TF_Titulo_Pagar_Detalhe_Modalidade::AbaListaModalidade()
{
    if (!MainTable || !MainTable->Active()) return nullptr;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    for (TAbaLista* b : AbasLista)
        if (b->banco == banco) return b;
    return nullptr;
}

// Keeps a copy of the chosen form's description in the row, then lays the screen out again, since
// the form decides which page is shown.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoListaChange(TAbaLista& Aba)
{
    if (emEdicao(MainTable)) campo("DESCRICAO_MODALIDADE").SetAsString(Aba.formas->Text());
    ConfiguraTelaModalidade();
}

// ---- screen step ----

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraFormaLancamentoBanrisul() { mostraFormaLista(Banrisul); }
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraFormaLancamentoSafra() { mostraFormaLista(Safra); }
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraFormaLancamentoSofisa() { mostraFormaLista(Sofisa); }
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraFormaLancamentoSicoob() { mostraFormaLista(Sicoob); }

// Starts from a hidden page control and lets the payment code reveal a single page. A code that no
// list knows therefore leaves the pages hidden. Safra is dealt with first and returns; the other
// three banks follow their kTelas row.
void TF_Titulo_Pagar_Detalhe_Modalidade::mostraFormaLista(TAbaLista& b)
{
    const QString c = codigo();
    const bool edicao = emEdicao(MainTable), insercao = emInsercao();
    b.paginas->setVisible(false);
    for (int i = 0; i < b.paginas->PageCount(); ++i) b.paginas->Pages(i)->SetTabVisible(false);
    b.favorecido->setVisible(true);
    // These two banks start a new record without the values of a previously chosen form. For
    // Safra, DOC, TED and CC write their compensation again below, while CHQ leaves it empty.
    if (insercao && (b.banco == 41 || b.banco == 422)) {
        campo("CODIGO_COMPENSACAO").Clear();
        campo("TIPO_CHAVE").Clear();
    }
    auto pagina = [&](ui::TabSheet* p) {
        b.paginas->setVisible(true);
        mostra(b.paginas, p);
    };
    // Unlocks the account edits and, when a bank is already filled in, repeats the check of
    // leaving the bank edit so that its name is refreshed. An unknown bank ends that check with an
    // Abort, and the steps after this call are then not reached.
    auto contaLivre = [&] {
        for (ui::DBEdit* e : {b.bancoFornecedor, b.agencia, b.digitoAgencia, b.conta_, b.digitoConta}) e->SetReadOnly(false);
        b.psqBanco->setEnabled(true);
        if (campo("CODIGO_BANCO_FORNECEDOR").AsFloat() > 0) BancoFornecedorListaExit(b);
    };
    // An empty bank edit skips the check, since a new record usually has no bank to look up yet.
    auto bancoTT = [&] {
        MontaGridCamposBoleto();
        if (!b.bancoFornecedorTT->Text().trimmed().isEmpty()) BancoFornecedorTTExit(b);
    };

    if (b.banco == 422) {
        if (em(c, "CC DOC TED CHQ")) {
            pagina(b.conta);
            // An administrative cheque has no compensation to choose, so the panel is hidden and
            // no value is written for it.
            b.pnlCompensacao->setVisible(c != "CHQ");
            if (c == "CHQ") b.conta->SetCaption(QStringLiteral("Cheque Administrativo"));
            else {
                b.conta->SetCaption(QStringLiteral("DOC / TED / Crédito em Conta"));
                // The code fixes the choice: DOC is position 0 and stores "01", TED is 1 and
                // stores "02", and CC is 2 and stores "03". The group is disabled next so that it
                // cannot disagree with the code.
                escolhe(b.compensacao, MainTable, c == "DOC" ? 0 : c == "TED" ? 1 : 2);
                b.compensacao->setEnabled(false);
            }
            contaLivre();
            escolhe(rgSafraTipoDocumento, MainTable, 5);
            escolhe(rgSafraCodigoOcorrencia, MainTable, 0);
        } else if (em(c, "CAB COB")) {
            pagina(b.titulo);
            b.titulo->SetCaption(L("Liquidação de cobrança"));
            bancoTT();
            // A negative index means nothing is chosen yet, so a document type already stored in
            // the row is kept on this page.
            if (rgSafraTipoDocumentoTT->ItemIndex() < 0) escolhe(rgSafraTipoDocumentoTT, MainTable, 5);
            if (rgSafraCodigoOcorrenciaTT->ItemIndex() < 0) escolhe(rgSafraCodigoOcorrenciaTT, MainTable, 0);
        }
        return;
    }

    const TTelaLista* t = nullptr;
    for (const TTelaLista& x : kTelas)
        if (x.banco == b.banco) t = &x;
    if (!t) return;
    if (em(c, t->conta)) {
        pagina(b.conta);
        b.compensacao->setEnabled(true);
        if (b.banco == 41) {
            // For Banrisul only "45" is a PIX code; the other account codes show the same controls
            // disabled and the key read-only.
            const bool pix = em(c, t->pix);
            for (QWidget* w : std::initializer_list<QWidget*>{pnlBanrisulPix, ckb_Banrisul_tipo_chave_pix,
                                                              findChild<QWidget*>(QStringLiteral("ckb_Banrisul_tipo_conta_pix"))})
                w->setEnabled(pix);
            edt_Banrisul_chave_pix->SetReadOnly(!pix);
        }
        contaLivre();
        // Banrisul's "01" leaves the group open to the user, while "41" closes it and takes "018"
        // below.
        b.compensacao->setEnabled(em(c, t->grupoLivre));
        // The compensation the code implies: while editing or inserting, or only while editing.
        const bool escreve = t->soEdicao ? edicao && !insercao : edicao;
        if (escreve) {
            // For Sofisa, "03" writes "700" and "41" writes "018", while "50" is in none of the
            // three lists and clears the field. Banrisul's "01" is in none either, but there the
            // stored value is kept.
            if (em(c, t->doc)) campo("CODIGO_COMPENSACAO").SetAsString(QStringLiteral("700"));
            else if (em(c, t->ted)) campo("CODIGO_COMPENSACAO").SetAsString(QStringLiteral("018"));
            else if (em(c, t->pix)) campo("CODIGO_COMPENSACAO").SetAsString(QStringLiteral("009"));
            else if (t->soEdicao) campo("CODIGO_COMPENSACAO").Clear();
        }
        if (b.banco == 41) ckb_Banrisul_tipo_chave_pixClick(ckb_Banrisul_tipo_chave_pix);
    } else if (em(c, t->titulo)) {
        pagina(b.titulo);
        bancoTT();
    } else if (em(c, t->contas)) {
        pagina(b.contas);
        // Position 1 of the layout group gives "L"; other positions, and a page without the group,
        // give "B".
        AlternaCodBarraLinhaDigitavel(b.layoutTributos && b.layoutTributos->ItemIndex() == 1 ? QStringLiteral("L") : QStringLiteral("B"));
    } else if (em(c, t->tributo)) {
        pagina(b.tributo);
        // Tax payments hide the favoured party; the start of this method shows it again when
        // another code is chosen.
        b.favorecido->setVisible(false);
        for (QWidget* w : b.referencia) w->setVisible(c == "16");
        // Codes "16" and "18" take a full date of 8 characters. The others, such as "17", take
        // month and year, 6 characters.
        const bool longo = em(c, t->exercicioLongo);
        b.lblExercicio->SetCaption(longo ? L("Exercício (DDMMAAAA)") : L("Exercício (MMAAAA)"));
        b.exercicio->setMaxLength(longo ? 8 : 6);
    } else if (em(c, t->paginaPix)) {
        // This page is not created by criaAbaLista; it has to be a page of Sofisa's page control
        // before this step, because the other pages are hidden around it.
        pagina(tabSofisaPIX);
        // "45" pays by key and "47" by QR code, so one set of controls is enabled and the other
        // disabled.
        const bool chave = c == "45";
        ckb_Sofisa_tipo_chave_pix->setEnabled(chave);
        edt_Sofisa_chave_pix->setEnabled(chave);
        edt_sofisa_pix_qrcode->setEnabled(!chave);
        escolhe(ckb_sofisa_tipo_do_pagamento, MainTable, 0);
    }
}

// ---- insert-time step ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposBanrisul() { ajustaCamposLista(Banrisul); }
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSafra() { ajustaCamposLista(Safra); }
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSofisa() { ajustaCamposLista(Sofisa); }
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposSicoob() { ajustaCamposLista(Sicoob); }

// Prepares a new record for its code and does nothing outside insertion, so stored records are not
// altered. The order is part of the result: common defaults, then the clearing bits, then the
// fixed values, which an earlier position would let the clearing wipe out.
void TF_Titulo_Pagar_Detalhe_Modalidade::ajustaCamposLista(TAbaLista& b)
{
    if (!emInsercao()) return;
    const QString c = codigo();
    // Generic so that it takes both the constant arrays and initializer lists. A bare braced list
    // cannot be deduced by auto, which is why the calls spell the type out.
    auto limpa = [this](const auto& campos) {
        for (const char* n : campos) campo(n).Clear();
    };
    auto vazio = [this](const char* n) { return campo(n).AsString().trimmed().isEmpty(); };
    campo("TIPO_PESSOA_FAVORECIDO").SetAsString(QStringLiteral("F"));
    // The Tributo bit clears this again further down, so the "2" remains for codes whose row lacks
    // that bit, such as the tax codes.
    campo("TIPO_CONTRIBUINTE").SetAsString(QStringLiteral("2"));
    // A bank of 0 means none and becomes null. The null test comes first so that an empty field is
    // not touched.
    if (!campo("CODIGO_BANCO_FORNECEDOR").IsNull() && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() == 0) campo("CODIGO_BANCO_FORNECEDOR").Clear();
    if (b.banco == 422) {
        // These match the items chosen on Safra's pages. They survive the clearing because Safra's
        // rows have neither Indicativo nor Transferencia.
        campo("INDICATIVO_FORMA_PAGAMENTO").SetAsString(QStringLiteral("01"));
        campo("TIPO_DOCUMENTO").SetAsString(QStringLiteral("OUT"));
    }
    const TInsercaoLista* g = nullptr;
    for (const TInsercaoLista& x : kInsercoes)
        if (x.banco == b.banco && em(c, x.codigos)) {
            g = &x;
            break;
        }
    // A code without a row keeps just the common defaults above, and V_ModalidadePagamento does
    // not change.
    if (!g) return;

    // The two captions are plain labels, not bound to a field, so they have to be emptied along
    // with the type they describe.
    auto reiniciaCodBar = [&] {
        campo("ID_TIPO_CODBAR").Clear();
        b.nomeBancoTT->SetCaption(QString());
        b.nomeTipoCodBar->SetCaption(QString());
    };
    const unsigned l = g->limpa;
    if (l & Boleto) limpa(kCamposBoleto);
    if (l & BlocosDatas) limpa(std::initializer_list<const char*>{"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                                                  "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
    if (l & Fgts) limpa(kCamposFgts);
    if (l & Tributo) limpa(kCamposTributo);
    if (l & Inss) limpa(kCamposInss);
    if (l & Transferencia) limpa(std::initializer_list<const char*>{"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED", "INDICATIVO_FORMA_PAGAMENTO"});
    // Unlike Transferencia, this leaves INDICATIVO_FORMA_PAGAMENTO alone, where Safra's "01" has
    // just been written.
    if (l & Camara) limpa(std::initializer_list<const char*>{"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED"});
    if (l & Conta) limpa(kCamposConta);
    if (l & Pix) limpa(kCamposPix);
    if (l & ValorDocumento) campo("VALOR_DOCUMENTO").Clear();
    if (l & Indicativo) campo("INDICATIVO_FORMA_PAGAMENTO").Clear();
    if (l & FinalidadeDoc) campo("FINALIDADE_DOC").Clear();
    // In C++ & binds tighter than &&, so this reads as bit set and code not "16". Code "17" loses
    // the reference number and the INSS fields; "16" keeps them for its extra controls.
    if (l & ReferenciaNaoDe16 && c != "16") {
        campo("NUMERO_REFERENCIA_TRIBUTO").Clear();
        limpa(kCamposInss);
    }
    if (l & CodBarLivre) b.codBarLivre->SetText(QString());
    if (l & ReiniciaCodBar) reiniciaCodBar();
    // Compares with the previous code, which is replaced at the end. For Sofisa, going from "50"
    // to "01" resets the bar-code type, while going from "41" to "01" keeps it. The empty test is
    // needed because em() is false for an empty code, which would otherwise count as a change.
    if (g->grupo == Grupo::Conta && !V_ModalidadePagamento.isEmpty() && !em(V_ModalidadePagamento, g->semReinicio)) reiniciaCodBar();
    // The boleto field grid closes with the grid itself; nothing is open while it is not built.
    if (g->finalidadeDoc) campo("FINALIDADE_DOC").SetAsString(QString::fromLatin1(g->finalidadeDoc));

    if (g->grupo == Grupo::Conta) {
        b.compensacao->setEnabled(true);
        const std::pair<const char*, const char*> fixos[] = {{"FINALIDADE_TED", "5"}, {"FINALIDADE_DOC", "20"}, {"COMP_TIPO_SERVICO", "01"}};
        // Banrisul fills just the empty ones, so values already entered stay; Sofisa and Sicoob
        // have them overwritten.
        for (const auto& [n, v] : fixos)
            if (!g->fixosSoVazios || vazio(n)) campo(n).SetAsString(QString::fromLatin1(v));
        // Account rows carry the Indicativo bit, so the field is empty at this point and receives
        // "01".
        if (vazio("INDICATIVO_FORMA_PAGAMENTO")) campo("INDICATIVO_FORMA_PAGAMENTO").SetAsString(QStringLiteral("01"));
        // A locked code also fixes the value: "03" gives "700" and "41" gives "018". An unlocked
        // one such as Sicoob's "05" leaves the group enabled and the field empty for the user to
        // choose.
        if (em(c, g->grupoTravado)) {
            b.compensacao->setEnabled(false);
            campo("CODIGO_COMPENSACAO").SetAsString(c == "03" ? QStringLiteral("700") : QStringLiteral("018"));
        } else {
            campo("CODIGO_COMPENSACAO").Clear();
        }
        // "45" is not among the locked codes, so the branch above has just cleared the
        // compensation and "009" has to be written after it.
        if (b.banco == 41 && c == "45") {
            // A PIX transfer: by key (the account is not used) or by bank data (it is).
            campo("CODIGO_COMPENSACAO").SetAsString(QStringLiteral("009"));
            // Below 4 also covers -1, nothing chosen. The account and the old key are dropped,
            // which lets the supplier's own key and type be fetched below.
            if (ckb_Banrisul_tipo_chave_pix->ItemIndex() < 4) {
                limpa(kCamposConta);
                campo("TIPO_CHAVE").Clear();
                campo("CHAVE_PIX").Clear();
            }
            campo("PIX_QRCODE").Clear();
            limpa(std::initializer_list<const char*>{"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                                     "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
            // The supplier comes from the current title of the list form behind the detail form,
            // so both forms have to be open with that title selected.
            const QVariant fornecedor = Detalhe()->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsVariant();
            // Reads the supplier's column of the same name for a field that is still empty. With
            // bank data chosen, values already in the row are therefore kept.
            for (const char* n : {"CHAVE_PIX", "TIPO_CHAVE"})
                if (vazio(n))
                    campo(n).SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.FORNECEDOR"), QString::fromLatin1(n),
                                                              QStringLiteral("CODIGO_FORNECEDOR"), QString(), fornecedor));
            // The type was changed by the program, not by a click, so the click step is run
            // directly to follow it.
            ckb_Banrisul_tipo_chave_pixClick(ckb_Banrisul_tipo_chave_pix);
        }
    }
    // Written last, because the comparison above needs the code of the previous run.
    if (g->registra) V_ModalidadePagamento = c;
}

// ---- the compensation click ----

void TF_Titulo_Pagar_Detalhe_Modalidade::rgpBanrisulCamaraCompensacaoClick(QObject*)
{
    ui::DBRadioGroup* g = rgpBanrisulCamaraCompensacao;
    const bool pix = g->ItemIndex() == 2;
    if (g->isEnabled()) {
        for (QWidget* w : std::initializer_list<QWidget*>{pnlBanrisulPix, ckb_Banrisul_tipo_chave_pix,
                                                          findChild<QWidget*>(QStringLiteral("ckb_Banrisul_tipo_conta_pix"))})
            w->setEnabled(pix);
        edt_Banrisul_chave_pix->SetReadOnly(!pix);
    }
    const QString c = codigo();
    if (c != "45" && emEdicao(MainTable)) {
        campo("CHAVE_PIX").Clear();
        campo("TIPO_CHAVE").Clear();
    }
    if (pix && c != "45") {
        ui::application().MessageBox(L("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""),
                                     L(".:: Opção Não Disponível ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
        // The message has been shown, so Abort stops the action here, after the key fields were
        // already cleared.
        throw data::Abort();
    }
}

// ---- the supplier banks of the pages ----

void TF_Titulo_Pagar_Detalhe_Modalidade::BancoFornecedorListaExit(TAbaLista& Aba)
{
    // An empty bank is accepted without a lookup, so the user can leave the edit blank.
    if (!MainTable || !MainTable->Active() || Aba.bancoFornecedor->Text().trimmed().isEmpty()) return;
    const QVariant nome = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                                              QString(), campo("CODIGO_BANCO_FORNECEDOR").AsVariant());
    if (nome.isNull() || nome.toString().isEmpty()) {
        ui::MessageDlg(L("Banco do Fornecedor não Localizado! Por favor, verifique!"), ui::MsgDlgType::Error, ui::mbOK);
        if (emEdicao(MainTable)) campo("BANCO_CREDITO").Clear();
        // The focus test matters because the screen step can call this while the edit is not able
        // to take focus.
        if (ui::canFocus(Aba.bancoFornecedor)) SetActiveControl(Aba.bancoFornecedor);
        throw data::Abort();
    }
    if (emEdicao(MainTable)) campo("BANCO_CREDITO").SetAsVariant(nome);
}

// Hands over to the shared boleto check by finding the AbasCodBar entry that holds this same edit.
// The title page has to be registered there; with no matching entry nothing happens.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoFornecedorTTExit(TAbaLista& Aba)
{
    for (TAbaCodBar& a : AbasCodBar)
        if (a.bancoFornecedor == Aba.bancoFornecedorTT) BancoFornecedorBoletoExit(a);
}

}  // namespace payables
