// The small handlers of the modality form's bank tabs: the supplier banks of the Pagfor,
// HSBC and Sicoob pages, Bradesco Pagfor's DOC/TED and DDA pages, the favoured party's person
// type, HSBC's purpose default, the modality bank's search and the clear buttons of the codes.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "payables/U_Banco.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

using modalidade::edita;
using modalidade::grupo;

// Accented source literals are UTF-8 bytes and are decoded here before they become captions or SQL
// text; plain ASCII literals are passed to the controls directly.
QString L(const char* s) { return QString::fromUtf8(s); }

// The gate before field writes in this form's handlers. A null dataset, a closed one or one that
// is only browsing gives false, so merely leaving a control never starts an edit. The searches use
// it the other way round, to learn whether Edit() is still needed.
bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

// Both queries run through here select the name first and the bank code second, and the result is
// stored as a bank code, so a new query has to keep that column order.
QVariant pesquisa(const QString& sql) { return modalidade::pesquisa(sql, 2, true); }

// Both sides are upper-cased, which makes the search ignore case, and the typed text comes in
// through the :wordsearch parameter instead of being joined to the SQL. SpeedButton6Click has its
// own narrower query, so a change to the columns here has to be repeated there.
const char* const kBancos = "SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM NORVA_FIN.BANCO "
                            "WHERE UPPER(NOME) LIKE UPPER(:wordsearch)";

// Callers put the label 3 pixels below the top of its edit (11 beside 8, 177 beside 174) so that
// the two texts line up; the height is fixed at 16.
ui::Label* rotulo(QWidget* p, const QString& nome, const QString& texto, int l, int t, int w)
{
    auto* x = new ui::Label(p, nome, texto);
    ui::setBounds(x, l, t, w, 16);
    return x;
}

// The default width of 24 suits the "..." and "+" buttons; the "Limpar" buttons pass 50.
ui::SpeedButton* botao(QWidget* p, const QString& nome, const QString& texto, int l, int t, int w = 24)
{
    auto* b = new ui::SpeedButton(p, nome, texto);
    ui::setBounds(b, l, t, w, 22);
    return b;
}

}  // namespace

// Must run once, after the pages, their edits and the lists AbasCodBar, AbasBanco and AbasContas
// exist: it dereferences them without checks, takes positions from controls already laid out and
// hangs new ones beside them. A second run would create every button again.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaAuxiliares()
{
    // The data sources belong to the owning detail form and to its title list. With an owner of
    // another type both pointers stay null, and the controls below are created with no source
    // passed to them.
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    data::DataSource* titulo = detalhe && detalhe->Lista() ? &detalhe->Lista()->DS_TituloPagar : nullptr;

    // A search of the banks into the supplier bank, then the edit's exit.
    auto busca = [this](ui::SpeedButton* b, ui::DBEdit* e, std::function<void()> saida) {
        // The lambda keeps copies of e and saida because busca and its arguments are gone by the
        // time the button is clicked.
        b->OnClick = [this, e, saida](QObject*) {
            if (ui::canFocus(e)) SetActiveControl(e);
            const QVariant v = pesquisa(L(kBancos));
            // A null result means there is nothing to store. The dataset is tested after the
            // search, right before its fields are used.
            if (v.isNull() || !MainTable || !MainTable->Active()) return;
            // The row enters edit only once a bank has been picked, so a search that returns
            // nothing leaves a browsing dataset as it was.
            if (!emEdicao(MainTable)) MainTable->Edit();
            campo("CODIGO_BANCO_FORNECEDOR").SetAsVariant(v);
            // Setting the field in code does not run the edit's own exit handler, so the follow-up
            // is called by hand; otherwise BANCO_CREDITO would still hold the previous bank's
            // name.
            saida();
        };
        // F3 goes through the button, so the key and the mouse share one path.
        e->OnKeyDown = [b](QObject*, int& k, Qt::KeyboardModifiers) {
            if (k == Qt::Key_F3) b->Click();
        };
    };

    // Pagfor, credit: the supplier bank on the tab's top, the favoured party beside it.
    QWidget* topo = DBEdit19->parentWidget();
    // This exit handler is also the name lookup that the HSBC and DDA edits reach through
    // DBEdit6Exit and DBEdit115Exit.
    busca(botao(topo, QStringLiteral("SpeedButton2"), QStringLiteral("..."), 214, 6), DBEdit19, [this] { DBEdit19Exit(DBEdit19); });
    DBEdit19->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit19Exit);
    rotulo(TabSheet_cc, QStringLiteral("lblFavorecidoPagfor"), QStringLiteral("Favorecido"), 8, 11, 120);
    edita(TabSheet_cc, QStringLiteral("DBEdit32"), ds, "RAZAO_SOCIAL_FAVORECIDO", 150, 8, 500)->OnExit =
        ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::FavorecidoExit);
    // Captions and stored codes are two lists paired by position: the fourth caption, "04-
    // Duplicata", stores "04". An insertion has to be made at the same place in both.
    auto* tipoDoc = grupo(TabSheet_cc, QStringLiteral("rgTipoDocumentoPagfor"), QStringLiteral("Tipo de Documento"), ds, "TIPO_DOCUMENTO",
                          {L("01- Nota Fiscal / Fatura"), "02- Fatura", "03- Nota Fiscal", "04- Duplicata", "05- Outros"},
                          {"01", "02", "03", "04", "05"}, 5);
    ui::setBounds(tipoDoc, 8, 40, 860, 56);

    // Pagfor, DOC/TED: its own supplier bank, the kind of transfer and the purposes.
    rotulo(TabSheet_doc, QStringLiteral("lblBancoDocPagfor"), QStringLiteral("Banco"), 8, 11, 120);
    DBEdit26 = edita(TabSheet_doc, QStringLiteral("DBEdit26"), ds, "CODIGO_BANCO_FORNECEDOR", 150, 8, 60);
    // DBEdit26 edits the same field that DBEdit19's search fills, so it borrows that edit's lookup
    // instead of having its own. The lookup is skipped while DBEdit19 shows no text.
    busca(botao(TabSheet_doc, QStringLiteral("SpeedButton3"), QStringLiteral("..."), 214, 8), DBEdit26, [this] {
        if (!DBEdit19->Text().isEmpty()) DBEdit19Exit(DBEdit19);
    });
    // Fifteen captions, matched by position with the codes given to VelmarRadioGroup3 below: the
    // twelfth, the judicial deposit, stores "12", but the fifteenth, "Outros", stores "99" and not
    // "15".
    const QStringList finalidades = {L("Crédito em Conta Corrente"), L("Pagamento de Aluguel/Condomínios"), L("Pagamento de Duplicatas/Títulos"),
                                     "Pagamento de Dividendos", "Pagamento de Mensalidades Escolares", L("Pagamento de Salários"),
                                     "Pagamento de Fornec/Honor.", L("Operações de Câmbio/Fundos/Bolsa Valores"), "Repasse Arrec./Pagto Tributos",
                                     L("Transferência Internac. em Reais"), L("DOC/TED para Poupança"), L("DOC/TED para Depósito Judicial"),
                                     L("Pensão Alimentícia"), L("Restituição de Imposto de Renda"), "Outros"};
    // The order of the two options matters beyond the stored letter: VelmarRadioGroup2Click
    // recognises "D" by its index 1.
    VelmarRadioGroup2 = grupo(TabSheet_doc, QStringLiteral("VelmarRadioGroup2"), QStringLiteral("Tipo DOC/TED"), ds, "CAMPO_LIVRE",
                              {"C (Outra Titularidade)", "D (Mesma Titularidade)"}, {"C", "D"}, 2);
    ui::setBounds(VelmarRadioGroup2, 8, 40, 420, 56);
    rotulo(TabSheet_doc, QStringLiteral("lblHoraConsultaSaldo"), QStringLiteral("Hora Consulta Saldo"), 440, 58, 140);
    // This edit starts the page's chain of exits: leaving it leads to the DOC/TED kind, that one
    // to the visible purpose group, and VelmarRadioGroup3 to the account type.
    VelmarDBDateTimeEdit4 = edita(TabSheet_doc, QStringLiteral("VelmarDBDateTimeEdit4"), ds, "HORA_CONSULTA_SALDO", 590, 55, 90);
    VelmarRadioGroup3 = grupo(TabSheet_doc, QStringLiteral("VelmarRadioGroup3"), QStringLiteral("Finalidade"), ds, "FINALIDADE_DOC", finalidades,
                              {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "99"}, 3);
    ui::setBounds(VelmarRadioGroup3, 8, 102, 860, 150);
    // Bound to the title's source while its neighbours are bound to the modality row, so a choice
    // here is written to the title's FINALIDADE_DOC. It starts at the same place as
    // VelmarRadioGroup3 and is therefore hidden until "D" is chosen. Its codes "1" and "12" carry
    // the same meaning as in the long list.
    VelmarRadioGroup4 = grupo(TabSheet_doc, QStringLiteral("VelmarRadioGroup4"), QStringLiteral("Finalidade"), titulo, "FINALIDADE_DOC",
                              {L("Crédito em Conta Corrente"), L("DOC para Depósito Judicial")}, {"1", "12"}, 2);
    ui::setBounds(VelmarRadioGroup4, 8, 102, 860, 56);
    VelmarRadioGroup4->setVisible(false);
    // Two-digit codes: the joint accounts are the single ones plus 10, so "02" is a savings
    // account and "12" a joint one. HSBC's page writes "1" and "2" into this same field, which
    // VelmarRadioGroup3Exit deals with.
    VelmarDBRadioGroup1 = grupo(TabSheet_doc, QStringLiteral("VelmarDBRadioGroup1"), QStringLiteral("Tipo Conta"), ds, "TIPO_CONTA",
                                {"Conta Corrente", L("Poupança"), L("Depósito Judicial"), "Conta Corrente Conjunta", L("Poupança Conjunta"),
                                 L("Depósito Judicial Conjunto")},
                                {"01", "02", "03", "11", "12", "13"}, 3);
    ui::setBounds(VelmarDBRadioGroup1, 8, 258, 860, 76);
    // The click swaps the purpose groups at once; the default purpose and the move of the focus
    // wait until the group is left.
    VelmarRadioGroup2->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::VelmarRadioGroup2Click);
    VelmarRadioGroup2->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::VelmarRadioGroup2Exit);
    VelmarRadioGroup3->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::VelmarRadioGroup3Exit);
    VelmarDBDateTimeEdit4->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::VelmarDBDateTimeEdit4Exit);

    // Pagfor, DDA: the supplier bank decides whether the boleto's particulars are asked.
    Panel14->move(8, 40);
    // The panel takes the space between the bank's row and the tracking code at 108; DBEdit115Exit
    // shows or hides it as a whole.
    Panel14->resize(860, 62);
    // Each row holds the field, the caption and the control's name, and limites gives the maximum
    // length at the same index, so both arrays have to grow together with the loop's bound.
    const char* const particulares[][3] = {{"DIGITO_CODIGO_BARRA", "Dígito Código Barra", "dbeDigitoCodBarDDA"},
                                           {"RECONHECIMENTO_DIVIDA", "Reconhecimento Dívida", "dbeReconhecimentoDDA"},
                                           {"CODIGO_MOTIVO_ALEGACAO", "Código Motivo Alegação", "dbeMotivoAlegacaoDDA"}};
    const int limites[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        // Columns are 280 pixels apart. For i = 2 the label starts at 568 and the edit at 736,
        // ending at 796 inside the panel's 860.
        rotulo(Panel14, QStringLiteral("lblParticular%1DDA").arg(i), L(particulares[i][1]), 8 + i * 280, 37, 160);
        edita(Panel14, QString::fromLatin1(particulares[i][2]), ds, particulares[i][0], 176 + i * 280, 34, 60)->setMaxLength(limites[i]);
    }
    rotulo(TabDDA, QStringLiteral("lblBancoDDA"), QStringLiteral("Banco"), 8, 11, 120);
    DBEdit115 = edita(TabDDA, QStringLiteral("DBEdit115"), ds, "CODIGO_BANCO_FORNECEDOR", 150, 8, 60);
    // Running the exit after the search matters twice here: it stores the bank's name and it
    // decides whether Panel14 is shown.
    busca(botao(TabDDA, QStringLiteral("SpeedButton4"), QStringLiteral("..."), 214, 8), DBEdit115, [this] { DBEdit115Exit(DBEdit115); });
    DBEdit115->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit115Exit);
    rotulo(TabDDA, QStringLiteral("lblRastreamentoDDA"), L("Código Rastreamento"), 8, 111, 140);
    edita(TabDDA, QStringLiteral("dbeRastreamentoDDA"), ds, "CODIGO_RASTREAMENTO", 150, 108, 300);
    cxDBRadioGroup10 = grupo(TabDDA, QStringLiteral("cxDBRadioGroup10"), QStringLiteral("Tipo Conta"), ds, "TIPO_CONTA",
                             {"Conta Corrente", L("Poupança")}, {"01", "02"}, 2);
    ui::setBounds(cxDBRadioGroup10, 8, 140, 420, 56);
    // Receives the focus and its default "01" from cxDBRadioGroup10Exit when the account type is
    // left.
    cxDBRadioGroup18 = grupo(TabDDA, QStringLiteral("cxDBRadioGroup18"), QStringLiteral("Tipo de Documento"), ds, "TIPO_DOCUMENTO",
                             {L("01- Nota Fiscal / Fatura"), "02- Fatura", "03- Nota Fiscal", "04- Duplicata", "05- Outros"},
                             {"01", "02", "03", "04", "05"}, 5);
    ui::setBounds(cxDBRadioGroup18, 8, 202, 860, 56);
    cxDBRadioGroup10->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::cxDBRadioGroup10Exit);

    // HSBC: the credit's supplier bank, the favoured party and the account type.
    DBEdit6 = TabSheet1->findChild<ui::DBEdit*>(QStringLiteral("DBEdit6"));
    busca(botao(TabSheet1, QStringLiteral("SpeedButton8"), QStringLiteral("..."), 162, 8), DBEdit6, [this] { DBEdit6Exit(DBEdit6); });
    DBEdit6->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit6Exit);
    // Bound to BANCO_CREDITO, the field DBEdit19Exit writes, so the handlers need no code of their
    // own to show the name.
    auto* nomeHSBC = new ui::DBText(TabSheet1, QStringLiteral("DBTextBancoCreditoHSBC"));
    nomeHSBC->SetDataSource(ds);
    nomeHSBC->SetDataField(QStringLiteral("BANCO_CREDITO"));
    ui::setBounds(nomeHSBC, 194, 10, 400, 20);
    rotulo(TabSheet1, QStringLiteral("lblFavorecidoHSBC"), QStringLiteral("Favorecido"), 8, 177, 80);
    edita(TabSheet1, QStringLiteral("DBEdit4"), ds, "RAZAO_SOCIAL_FAVORECIDO", 88, 174, 420)->OnExit =
        ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::FavorecidoExit);
    rotulo(TabSheet1, QStringLiteral("lblCNPJCPFHSBC"), QStringLiteral("CNPJ/CPF"), 520, 177, 70);
    // Leaving the CNPJ/CPF or the account type runs the same default; whichever comes second finds
    // the purpose filled and changes nothing.
    edita(TabSheet1, QStringLiteral("DBEdit5"), ds, "CNPJ_CPF_FAVORECIDO", 600, 174, 160)->OnExit =
        ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::HSBCFinalidadeExit);
    // HSBC stores one-digit account types, "1" and "2", in the same TIPO_CONTA field for which
    // Pagfor's pages use "01" and "02". The two sets must not be mixed within a page.
    auto* contaHSBC = grupo(TabSheet1, QStringLiteral("VelmarDBRadioGroup6"), QStringLiteral("Tipo da Conta"), ds, "TIPO_CONTA",
                            {"Conta Corrente", L("Conta Poupança")}, {"1", "2"}, 2);
    ui::setBounds(contaHSBC, 8, 206, 420, 56);
    contaHSBC->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::HSBCFinalidadeExit);

    // The credit pages of the database-list banks: their supplier bank's search.
    for (TAbaLista* l : {&Banrisul, &Safra, &Sofisa, &Sicoob})
        busca(l->psqBanco, l->bancoFornecedor, [this, l] { BancoFornecedorListaExit(*l); });

    // The favoured names of the database-list banks.
    for (TAbaLista* l : {&Sofisa, &Banrisul, &Safra})
        l->favorecido->findChild<ui::DBEdit*>("edt" + l->nome + "Favorecido")->OnExit =
            ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::FavorecidoExit);

    // The modality bank's search: only banks set up for electronic payment.
    auto* b6 = botao(pnlCabecalho, QStringLiteral("SpeedButton6"), QStringLiteral("..."), 214, 4);
    // This search does not go through busca because it has its own query and fills
    // CODIGO_BANCO_MODALIDADE, not the supplier's bank.
    b6->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton6Click);
    DBEdit2->OnKeyDown = [b6](QObject*, int& k, Qt::KeyboardModifiers) {
        if (k == Qt::Key_F3) b6->Click();
    };

    // The bank register's openers: beside the modality bank and the title pages' issuing bank.
    auto* b7 = botao(pnlCabecalho, QStringLiteral("SpeedButton7"), QStringLiteral("+"), 242, 4);
    b7->setToolTip(QStringLiteral("Cadastrar Bancos"));
    // The button ends at 242 + 24 = 266. The 28 pixels taken from the bank's name below are the
    // button's 24 and a gap of 4.
    b7->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton5Click);
    // The bank's name gives the button its room and still ends before the value's caption.
    DBTextBancoModalidade->setGeometry(DBTextBancoModalidade->x() + 28, DBTextBancoModalidade->y(), DBTextBancoModalidade->width() - 28,
                                       DBTextBancoModalidade->height());
    // Rows are matched on bank and layout together; all carry false, so a CNAB 240 page gets no
    // opener from this table. The codes are whole numbers, which a double holds exactly, so
    // comparing them with != is reliable.
    const std::tuple<double, bool, const char*, void (TF_Titulo_Pagar_Detalhe_Modalidade::*)(QObject*)> cadastros[] = {
        {237, false, "SpeedButton5", &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton5Click},
        {399, false, "SpeedButton11", &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton11Click},
        {756, false, "SpeedButton31", &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton31Click},
        {637, false, "SpeedButton36", &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton36Click},
        {41, false, "SpeedButton35", &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton36Click},
        {422, false, "btnCadastraBancoSafra", &TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton36Click}};
    for (TAbaCodBar& a : AbasCodBar)
        for (const auto& [banco, cnab240, nome, handler] : cadastros) {
            if (a.banco != banco || a.cnab240 != cnab240) continue;
            // A page that matches a row above must have its search button already, since the
            // opener takes its parent and position from it: beside a button at 214 that is 24
            // wide, the new one starts at 242.
            ui::SpeedButton* psq = a.psqBanco;
            auto* b = botao(psq->parentWidget(), QString::fromLatin1(nome), QStringLiteral("+"), psq->x() + psq->width() + 4, psq->y());
            b->setToolTip(QStringLiteral("Cadastrar Bancos"));
            b->OnClick = ui::method(this, handler);
            // The issuing bank's name moves right of the new button.
            if (a.nomeBanco && a.nomeBanco->y() < b->y() + b->height() && a.nomeBanco->x() < b->x() + b->width() + 4)
                a.nomeBanco->move(b->x() + b->width() + 6, a.nomeBanco->y());
        }

    // The clear buttons of the boleto codes and of the bills-and-taxes pages.
    // The built-in banks' are named in their entries.
    const std::pair<double, const char*> limpaBoleto[] = {{399, "SpeedButton12"}, {756, "SpBCodigoBarraSicoob"}, {41, "btnBanrisulCodBarraLimpa"},
                                                          {422, "btnSafraCodBarraLimpa"}, {637, "btnSofisaCodBarraLimpa"}};
    for (TAbaCodBar& a : AbasCodBar) {
        // The name is settled in three steps, the last match winning: Bradesco's Pagfor page, then
        // the table by bank code, then the built-in banks by page. So a page of bank 237 with
        // cnab240 set starts with no name here and takes "SpeedButton26" from its entry in
        // Bancos().
        const char* nome = a.banco == 237 && !a.cnab240 ? "SpeedButton1" : nullptr;
        for (const auto& [banco, n] : limpaBoleto)
            if (banco == a.banco) nome = n;
        // Compared by page and not by bank code, because bank 237 can have two boleto pages, told
        // apart by cnab240.
        for (TAbaBanco* b : AbasBanco)
            if (b->boleto == a.aba) nome = b->descritor->limpaCodBar;
        ui::Edit* e = a.edit;
        // The edit's pointer is copied into the handler, as e is a local of the loop. Only the
        // text box is emptied here; the bills-and-taxes buttons below also clear fields.
        botao(e->parentWidget(), QString::fromLatin1(nome), QStringLiteral("Limpar"), e->x() + e->width() + 4, e->y(), 50)->OnClick =
            [this, e](QObject*) { LimpaCodBarLivre(e); };
    }
    // Each row names first the button of the bar code and then the one of the typed line. A page
    // whose bank is absent from the table gets neither.
    const std::tuple<double, const char*, const char*> limpaContas[] = {
        {237, "SpeedButton27", "SpeedButton13"}, {33, "SpeedButton24", "SpeedButton28"},
        {41, "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel"},
        {637, "btnCodBarraSofisaCtaTriComCodigoBarra", "btnSofisaCodBrrasLimpaLinhaDigitavel"}, {756, "SpeedButton30", "SpeedButton32"}};
    for (std::size_t i = 0; i < AbasContas.size(); ++i) {
        TAbaContas& a = AbasContas[i];
        for (const auto& [banco, codigo, linha] : limpaContas) {
            if (banco != a.banco) continue;
            // The handlers keep the index and look the page up when clicked, instead of holding a
            // reference into AbasContas, so the order of that list must not change after this
            // point.
            botao(a.aba, QString::fromLatin1(codigo), QStringLiteral("Limpar"), a.codigo->x() + a.codigo->width() + 4, a.codigo->y(), 50)
                ->OnClick = [this, i](QObject*) { LimpaCodBarContas(AbasContas[i]); };
            // The typed line is split into four blocks; its one clear button stands to the right
            // of the last and empties all of them.
            ui::DBEdit* ultimo = a.blocos[3];
            botao(a.aba, QString::fromLatin1(linha), QStringLiteral("Limpar"), ultimo->x() + ultimo->width() + 4, ultimo->y(), 50)->OnClick =
                [this, i](QObject*) { LimpaLinhaDigitavelContas(AbasContas[i]); };
        }
    }
}

// ---- supplier banks ----

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit19Exit(QObject*)
{
    // Without an edit in progress the name stays as stored, so leaving the edit while browsing
    // does not touch the row.
    if (!emEdicao(MainTable)) return;
    try {
        const data::Field& banco = campo("CODIGO_BANCO_FORNECEDOR");
        // An emptied bank code takes the name with it; otherwise the name is looked up by code and
        // stored in the row.
        campo("BANCO_CREDITO").SetAsVariant(banco.IsNull() ? QVariant()
                                                           : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"),
                                                                                 QStringLiteral("CODIGO_BANCO"), QString(), banco.AsVariant()));
    } catch (const data::Abort&) {
        // Abort has to travel on to whoever stops the operation, so it is caught ahead of the
        // general handler. Other standard exceptions end here; when the lookup itself throws,
        // BANCO_CREDITO keeps its earlier value and the user can still leave the edit.
        throw;
    } catch (const std::exception&) {
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit6Exit(QObject* Sender)
{
    // The state is tested first because reading the field needs an open dataset. With code 0 the
    // stored name is left alone, whereas DBEdit19Exit clears it for a null code.
    if (!emEdicao(MainTable) || campo("CODIGO_BANCO_FORNECEDOR").AsFloat() == 0) return;
    DBEdit19Exit(Sender);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit115Exit(QObject* Sender)
{
    DBEdit19Exit(Sender);
    // An open dataset is enough from here on: the lookup above needs an edit in progress, but the
    // panel has to follow the row while browsing too.
    if (!MainTable || !MainTable->Active()) return;
    const data::Field& banco = campo("CODIGO_BANCO_FORNECEDOR");
    // The particulars are for other banks' boletos: 341 shows the panel, 237 hides it, and so does
    // an empty code.
    Panel14->setVisible(!banco.IsNull() && banco.AsFloat() != 237);
}

// ---- Pagfor's DOC/TED and DDA pages ----

void TF_Titulo_Pagar_Detalhe_Modalidade::VelmarRadioGroup2Click(QObject*)
{
    // "D": the same holder, whose purposes are those of the title.
    const bool mesma = VelmarRadioGroup2->ItemIndex() == 1;
    // The two groups are always opposites. Any index other than 1, including no choice at all,
    // shows the long list of VelmarRadioGroup3.
    VelmarRadioGroup4->setVisible(mesma);
    VelmarRadioGroup3->setVisible(!mesma);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::VelmarRadioGroup2Exit(QObject*)
{
    if (!emEdicao(MainTable)) return;
    // A purpose already in the modality row is kept; only an empty one becomes "1", the first
    // entry of the list.
    if (campo("FINALIDADE_DOC").AsString().isEmpty()) campo("FINALIDADE_DOC").SetAsString(QStringLiteral("1"));
    QWidget* visivel = VelmarRadioGroup4->isVisible() ? static_cast<QWidget*>(VelmarRadioGroup4) : VelmarRadioGroup3;
    if (ui::canFocus(visivel)) SetActiveControl(visivel);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::VelmarRadioGroup3Exit(QObject*)
{
    if (!emEdicao(MainTable)) return;
    // The one-digit account types other layouts write are Pagfor's "01".
    const QString t = campo("TIPO_CONTA").AsString();
    // Empty, "1" and "2" all go on to become "01". A code such as "11" returns here and is kept,
    // and then the focus is not moved either.
    if (!t.isEmpty() && t != "1" && t != "2") return;
    campo("TIPO_CONTA").SetAsString(QStringLiteral("01"));
    if (ui::canFocus(VelmarDBRadioGroup1)) SetActiveControl(VelmarDBRadioGroup1);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::VelmarDBDateTimeEdit4Exit(QObject*)
{
    if (!emEdicao(MainTable)) return;
    const QString l = campo("CAMPO_LIVRE").AsString();
    // Whatever is neither "C" nor "D", including an empty field, becomes "C", so the group about
    // to get the focus has an option to show as chosen.
    if (l != "C" && l != "D") campo("CAMPO_LIVRE").SetAsString(QStringLiteral("C"));
    if (ui::canFocus(VelmarRadioGroup2)) SetActiveControl(VelmarRadioGroup2);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::cxDBRadioGroup10Exit(QObject*)
{
    // While the document group is hidden its field gets no default, and the focus stays where the
    // user moved it.
    if (!cxDBRadioGroup18->isVisible()) return;
    // Only the default needs an edit in progress; the focus moves on while browsing as well.
    if (emEdicao(MainTable) && campo("TIPO_DOCUMENTO").AsString().isEmpty()) campo("TIPO_DOCUMENTO").SetAsString(QStringLiteral("01"));
    if (ui::canFocus(cxDBRadioGroup18)) SetActiveControl(cxDBRadioGroup18);
}

// ---- favoured party and HSBC's purpose ----

void TF_Titulo_Pagar_Detalhe_Modalidade::FavorecidoExit(QObject*)
{
    // Shared by the favoured-name edits of Pagfor, HSBC, Sofisa, Banrisul and Safra. An empty name
    // leaves the person type as it is.
    if (emEdicao(MainTable) && !campo("RAZAO_SOCIAL_FAVORECIDO").AsString().isEmpty())
        campo("TIPO_PESSOA_FAVORECIDO").SetAsString(QStringLiteral("F"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::HSBCFinalidadeExit(QObject*)
{
    // A purpose already chosen is kept, so this can run on every exit from either control.
    if (emEdicao(MainTable) && campo("FINALIDADE_DOC").AsString().isEmpty()) campo("FINALIDADE_DOC").SetAsString(QStringLiteral("20"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton6Click(QObject*)
{
    if (ui::canFocus(DBEdit2)) SetActiveControl(DBEdit2);
    // Same columns as kBancos, in the same order, but a bank without REMESSA_PAGAMENTO_ELETRONICO
    // is not offered.
    const QVariant v = pesquisa(L("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM NORVA_FIN.BANCO "
                                  "WHERE REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL AND UPPER(NOME) LIKE UPPER(:wordsearch)"));
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("CODIGO_BANCO_MODALIDADE").SetAsVariant(v);
    // Called by hand so that a picked bank goes through the same handler as the edit itself.
    DBEdit2Exit(DBEdit2);
}

// ---- the bank register ----

void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton5Click(QObject*) { AbreCadastroBancos(); }
void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton11Click(QObject*) { AbreCadastroBancos(); }
void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton31Click(QObject*) { AbreCadastroBancos(); }
void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton36Click(QObject*) { AbreCadastroBancos(); }

// The one action behind the four register buttons' handlers. The form lives in the global F_Banco
// only while it is shown modally, so the register must not be opened from within itself: the inner
// call would replace the pointer and null it on return.
void TF_Titulo_Pagar_Detalhe_Modalidade::AbreCadastroBancos()
{
    F_Banco = ui::CreateForm<TF_Banco>(&ui::application());
    // Released also when showing fails, so that no register is left behind.
    struct Libera {
        ~Libera()
        {
            // The pointer is tested because it is a global that may have become null while the
            // form was open.
            if (F_Banco) F_Banco->Free();
            // Reset so that no later code finds a pointer to a released form.
            F_Banco = nullptr;
        }
    } libera;
    // Blocks until the register is closed; libera then runs, on a normal return and on an
    // exception alike.
    F_Banco->ShowModal();
}

// ---- clear buttons ----

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCodBarLivre(ui::Edit* Edit)
{
    // No field is cleared here, so the button works in any state of the dataset.
    Edit->SetText(QString());
    if (ui::canFocus(Edit)) SetActiveControl(Edit);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCodBarContas(TAbaContas& Aba)
{
    // The field can be cleared only during an edit. The text box below is emptied in any state, so
    // while browsing the stored code stays in the row.
    if (emEdicao(MainTable)) campo("CODIGO_BARRA_BOLETO").Clear();
    Aba.codigo->SetText(QString());
    if (ui::canFocus(Aba.codigo)) SetActiveControl(Aba.codigo);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaLinhaDigitavelContas(TAbaContas& Aba)
{
    // The whole line and its four blocks are stored separately and are cleared together, so that
    // they cannot contradict each other.
    if (emEdicao(MainTable)) {
        campo("LINHA_DIGITAVEL_BOLETO").Clear();
        // Builds LINHA_DIGITAVEL_BLOCO1 to LINHA_DIGITAVEL_BLOCO4. The temporary byte array lives
        // until the end of the full statement, so the pointer taken from it is valid throughout
        // the call.
        for (int i = 1; i <= 4; ++i) campo(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i).toLatin1().constData()).Clear();
    }
    // The boxes are emptied also while browsing, and the focus is left where it is, unlike with
    // the bar code.
    for (ui::DBEdit* b : Aba.blocos) b->SetText(QString());
}

}  // namespace payables
