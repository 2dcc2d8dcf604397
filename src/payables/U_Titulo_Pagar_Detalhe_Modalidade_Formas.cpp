// The payment forms of the banks whose lists are built into the modality form: each bank's entry
// (U_Titulo_Pagar_Detalhe_Modalidade_Bancos.cpp) holds a table of the text shown, the bank's code
// stored for it and what else the choice writes, read by one handler for every bank.

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <optional>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Decodes as UTF-8 because the shown texts carry accents; codes and column names are plain ASCII
// and go through fromLatin1 instead.
QString L(const char* s) { return QString::fromUtf8(s); }

// An inserted row counts as being edited, so the handlers call Edit() only on a row that is in
// neither state. A null dataset gives false.
bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

using namespace modalidade;

// The built-in list of a bank, when it has one.
const TListaFormas* listaDoBanco(double Banco, bool Cnab240)
{
    // The layout flag must match the bank's own entry: asking for CNAB 240 on a bank registered
    // without it gives null, just as an unknown bank or an empty list does.
    const TBancoModalidade* b = TF_Titulo_Pagar_Detalhe_Modalidade::Banco(Banco);
    return b && b->cnab240 == Cnab240 && !b->formas.itens.empty() ? &b->formas : nullptr;
}

// The column groups that are cleared together; kConta also covers the two account columns that
// ContaVazia empties on its own.
const char* const kInss[] = {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
const char* const kConta[] = {"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};

}  // namespace

// The texts keep the table's order, so a position in this list is the Indice that
// CodigoFormaLancamento expects.
QStringList TextosFormaLancamento(double Banco, bool Cnab240)
{
    QStringList out;
    if (const TListaFormas* l = listaDoBanco(Banco, Cnab240))
        for (const TItemForma& i : l->itens) out << L(i.texto);
    return out;
}

// An index outside the list, such as the -1 of a combo with nothing chosen, gives an empty string,
// as does a bank without a list.
QString CodigoFormaLancamento(double Banco, bool Cnab240, int Indice)
{
    const TListaFormas* l = listaDoBanco(Banco, Cnab240);
    if (l && Indice >= 0 && Indice < int(l->itens.size())) return QString::fromLatin1(l->itens[std::size_t(Indice)].codigo);
    return {};
}

// Puts a top panel with a bound combo on the tab of each bank that has a built-in list. When the
// owner is not the detail form the data source is null, and the combos are created without one.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaFormasLancamento()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    for (TAbaBanco* b : AbasBanco) {
        const TListaFormas& l = b->descritor->formas;
        if (l.itens.empty()) continue;
        auto* topo = new ui::Panel(b->aba, "pnlFormaLancamento" + b->sufixo);
        topo->SetBevelOuter(ui::BevelKind::None);
        ui::setAlign(topo, ui::Align::Top, 32);
        auto* r = new ui::Label(topo, "lblFormaLancamento" + b->sufixo, L("Forma de Lançamento"));
        ui::setBounds(r, 8, 8, 130, 16);
        auto* c = new ui::DBComboBox(topo, QString::fromLatin1(l.combo));
        c->SetDataSource(ds);
        c->SetDataField(QStringLiteral("DESCRICAO_MODALIDADE"));
        QStringList textos;
        // Filled in table order, because OnChange hands ItemIndex over as the index into the same
        // table.
        for (const TItemForma& i : l.itens) textos << L(i.texto);
        c->SetItems(textos);
        ui::setBounds(c, 150, 4, 560, 24);
        // Copied to a local so that the handler captures the bank's number by value; the loop
        // variable is gone by the time the user picks something.
        const double banco = b->descritor->banco;
        c->OnChange = [this, c, banco](QObject*) { FormaLancamentoChange(banco, c->ItemIndex(), true); };
        // Kept so that AplicaFormaLancamentoBrasil can find its combo again by object name.
        CombosFormaLancamento.push_back(c);
    }
}

// A payment form picked from a built-in list: its code, what goes with it, then the arrangement.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoChange(double CodigoBanco, int Indice, bool Configura)
{
    if (!MainTable || !MainTable->Active()) return;
    // The banks' combos share the same column, so a change coming from the combo of a bank other
    // than the row's must not write its codes here.
    if (campo("CODIGO_BANCO_MODALIDADE").AsFloat() != CodigoBanco) return;
    const TBancoModalidade* descritor = Banco(CodigoBanco);
    const TListaFormas* lista = descritor && !descritor->formas.itens.empty() ? &descritor->formas : nullptr;
    if (!lista) return;
    const bool escolhido = Indice >= 0 && Indice < int(lista->itens.size());
    // Without a choice the method goes on only for lists marked padroesSemEscolha; those get the
    // clearing and the insertion defaults below and leave before any item is read.
    if (!escolhido && !lista->padroesSemEscolha) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    const bool insercao = emInsercao();
    // Takes the constant arrays as well as lists written in place. The latter need the explicit
    // std::initializer_list, since a bare braced list cannot be deduced for an auto parameter.
    auto limpa = [this](const auto& campos) {
        for (const char* n : campos) campo(n).Clear();
    };
    auto texto = [this](const char* n, const char* v) { campo(n).SetAsString(QString::fromLatin1(v)); };

    // The clearing comes before the defaults and the item's values; done later it would wipe what
    // they have just written.
    if (lista->limpaInssAntes) limpa(kInss);
    if (lista->limpaServicoAntes) limpa(std::initializer_list<const char*>{"FINALIDADE_DOC", "CODIGO_COMPENSACAO"});
    // Defaults for a new row only, so that picking another form on a saved row does not undo what
    // was entered there. The item's own values come later and win over these.
    if (insercao) {
        texto("TIPO_PESSOA_FAVORECIDO", "F");
        if (lista->contribuinteInsercao) texto("TIPO_CONTRIBUINTE", "2");
        if (lista->finalidadeInsercao) texto("FINALIDADE_DOC", lista->finalidadeInsercao);
        if (lista->compensacaoInsercao) texto("CODIGO_COMPENSACAO", lista->compensacaoInsercao);
    }
    if (!escolhido) return;
    // Santander: any form but the credit in a Santander account pays the supplier's own bank.
    if (lista->bancoDoFornecedor && Indice != 0)
        if (const std::optional<QVariant> b = bancoFornecedorDoTitulo()) {
            // An empty optional leaves both columns as they were. A bank fixed by the item itself
            // is written after this and replaces the code.
            campo("CODIGO_BANCO_FORNECEDOR").SetAsVariant(*b);
            campo("BANCO_CREDITO").SetAsVariant(nomeBancoFornecedor());
        }
    const TItemForma& i = lista->itens[std::size_t(Indice)];
    campo("MODALIDADE_PAGAMENTO").SetAsString(QString::fromLatin1(i.codigo));
    campo("DESCRICAO_MODALIDADE").SetAsString(L(i.texto));
    const unsigned e = i.efeitos;
    // Zero means that the item does not dictate a supplier bank.
    if (i.banco) campo("CODIGO_BANCO_FORNECEDOR").SetAsFloat(i.banco);
    // The item's purpose goes into a new row, and into a saved one only with FinalidadeSempre;
    // otherwise the saved purpose stays.
    if (i.finalidade && (insercao || e & FinalidadeSempre)) {
        // Real's bar-code payments are taxes only when they pay FGTS.
        const bool semFgts = e & FinalidadeFgts && campo("PAGAMENTO_FGTS").AsFloat() == 0;
        // With FinalidadeFgts set and PAGAMENTO_FGTS at 0 the row gets "98"; with PAGAMENTO_FGTS
        // at 1 it gets the purpose from the table.
        texto("FINALIDADE_DOC", semFgts ? "98" : i.finalidade);
    }
    // Runs after both the insertion default and the item's purpose, so this flag has the last word
    // on the column.
    if (e & FinalidadeVazia) campo("FINALIDADE_DOC").SetAsString(QString());
    if (i.compensacao) texto("CODIGO_COMPENSACAO", i.compensacao);
    if (e & LimpaContribuinte) limpa(std::initializer_list<const char*>{"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"});
    if (e & ContaVazia)
        for (const char* n : {"CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"}) campo(n).SetAsString(QString());
    // Comes after ContaVazia, so an item with both flags ends with the account columns cleared
    // rather than holding empty strings.
    if (e & LimpaConta) limpa(kConta);
    // Must follow the bank writes above, from the supplier as well as from the item, or they would
    // fill the columns again.
    if (e & LimpaBanco) limpa(std::initializer_list<const char*>{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"});
    // Limited to a new row, so that choosing the form again on a saved one does not reset its
    // accumulated revenue to zero.
    if (e & Receita6106 && insercao) {
        texto("CODIGO_RECEITA_TRIBUTO", "6106");
        campo("VALOR_RECEITA_BRUTA_ACUMULADA").SetAsFloat(0);
    }
    if (e & Parcela5) texto("NUMERO_PARCELA_NOTIFICACAO", "5");
    if (e & Contribuinte1) texto("TIPO_CONTRIBUINTE", "1");
    if (e & LimpaFilial) campo("CODIGO_FILIAL").Clear();
    // Both Pix forms drop the bank and account, even a bank written a few lines above. The row
    // then keeps just one kind of Pix data: the key form clears the QR code, the QR code form
    // clears the key and its type.
    if (e & (PixChave | PixQrCode)) {
        limpa(std::initializer_list<const char*>{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"});
        limpa(kConta);
        if (e & PixChave) {
            campo("PIX_QRCODE").Clear();
            const QVariant fornecedor = Detalhe()->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsVariant();
            // Only an empty column is filled from the supplier's record, each on its own: with
            // CHAVE_PIX already typed and TIPO_CHAVE empty, just the type is looked up.
            for (const char* n : {"CHAVE_PIX", "TIPO_CHAVE"})
                if (campo(n).AsString().isEmpty())
                    campo(n).SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.FORNECEDOR"), QString::fromLatin1(n),
                                                              QStringLiteral("CODIGO_FORNECEDOR"), QString(), fornecedor));
        } else {
            limpa(std::initializer_list<const char*>{"TIPO_CHAVE", "CHAVE_PIX"});
        }
    }
    // Checked after every other write to the bank. The message offers OK only, so it informs and
    // does not ask: a row holding bank 1 shows it and then becomes 33.
    if (e & SantanderConta && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() != 33) {
        ui::application().MessageBox(L("Atenção !\n\nÉ necessário que o fornecedor, possua uma conta no Banco Santander para efetuar o pagamento!!"),
                                     L(".:: Somente Transferência Bancária ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
        campo("CODIGO_BANCO_FORNECEDOR").SetAsFloat(33);
    }
    // Also empties the "F" that the insertion defaults put into TIPO_PESSOA_FAVORECIDO, which is
    // why it cannot move above them.
    if (e & LimpaFavorecido) {
        campo("RAZAO_SOCIAL_FAVORECIDO").SetAsString(QString());
        campo("TIPO_PESSOA_FAVORECIDO").SetAsString(QString());
    }
    const QString c = codigo();
    // For lists with this flag the INSS parameters survive only under code "16"; moving to any
    // other form clears them.
    if (lista->limpaInssSalvo16 && c != "16") limpa(kInss);
    // The descriptor holds a pointer to a member of this form, which leads to the bank's own tab
    // and its credit page.
    if (lista->escondeCredito) (this->*(descritor->aba)).credito->SetTabVisible(false);
    // A warning only: the form just chosen stays written in the row.
    if (e & AvisaObservacao && !Detalhe()->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("OBSERVACAO_PAGFOR")).AsString().isEmpty())
        ui::MessageDlg(L("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não permite o envio.\n"
                         "Por Favor verificar."),
                       ui::MsgDlgType::Warning, ui::mbOK);
    // Left to the end so that the page is arranged from the finished row. With false the columns
    // change and the arrangement is not run from here.
    if (Configura) ConfiguraTelaModalidade();
}

// Applies the current choice of Banco do Brasil's combo again without arranging the page. With
// nothing chosen, FormaLancamentoChange still gets the call and decides by padroesSemEscolha.
void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaFormaLancamentoBrasil()
{
    if (!MainTable || !MainTable->Active() || campo("CODIGO_BANCO_MODALIDADE").AsFloat() != 1) return;
    // The name comes from the bank table's combo entry; renaming it there without changing this
    // line would make the method do nothing, with no error.
    for (ui::DBComboBox* c : CombosFormaLancamento)
        if (c->objectName() == QLatin1String("dbFormaLancamento")) FormaLancamentoChange(1, c->ItemIndex(), false);
}

}  // namespace payables

// ---- HSBC and Bradesco Pagfor: lists that choose their own page ----

namespace payables {

namespace {

// An HSBC payment form: its sheet and caption, what it writes and which account fields it locks.
struct TItemHSBC {
    const char* texto;
    const char* codigo;   // nullptr: the blank item, which does nothing
    bool credito;         // TabSheet1, else TabSheet2
    const char* caption;
    const char* tipoConta;
    // When true, tipoConta is written only into an inserted row; otherwise each choice of the item
    // writes it.
    bool tipoContaSoInsercao;
    const char* finalidade;
    bool banco399;        // an empty supplier bank becomes HSBC
    // The first five matter only on the credit page: three locks, whether the INSS panel shows,
    // and whether the amount is released. limpa399 works on either page and clears a supplier bank
    // of 399.
    bool agenciaTravada, contaTravada, servicoTravado, inss, valorLivre, limpa399;
};
// The position in this table is the combo's ItemIndex, so the order matters. Index 3, code "05",
// shows TabSheet1, writes account type "2", fills an empty supplier bank with 399, locks the
// agency edits, leaves the account edits open and releases the amount.
const TItemHSBC kItensHSBC[] = {
    {"Crédito Conta Corrente", "01", true, "Crédito em Conta Corrente", "1", true, nullptr, true, false, false, false, false, true, false},
    {"Crédito Administrativo", "02", true, "Crédito Administrativo", nullptr, false, nullptr, true, false, true, false, false, false, false},
    {"DOC - Documento de Crédito", "03", true, "DOC - Documento de Ordem de Crédito", nullptr, false, nullptr, false, false, false, false, false, true,
     false},
    {"Crédito em Conta Poupança", "05", true, "Crédito em Conta Poupança", "2", false, nullptr, true, true, false, false, false, true, false},
    {"Emissão de Cheque Salário", "07", true, "Emissão de Cheque Salário", nullptr, false, nullptr, true, true, true, false, false, false, false},
    {"Arrecadação de Tributos Federais", "34", true, "Arrecadação de Tributos Federeais", nullptr, false, "95", true, true, true, true, true, false,
     false},
    {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30", false, "Liquidação de Títulos em Carteira de Cobrança no HSBC", "1", false,
     "1", true, false, false, false, false, false, false},
    {"Liquidação de Títulos em Carteira em outros Bancos", "31", false, "Liquidação de Títulos em Carteira de Cobrança em outros Bancos", "1",
     false, "1", false, false, false, false, false, false, true},
    {" ", nullptr, false, nullptr, nullptr, false, nullptr, false, false, false, false, false, false, false},
};

// Bradesco's Pagfor payment forms; the page each shows is the same as on showing the row.
struct TItemPagfor {
    const char* texto;
    const char* codigo;
};
// The order is tied to the paginas array in DBComboBox1Change, one page per item. Index 6 is "31"
// and opens TabSheet_terceiro, index 7 is "30" and opens TabDDA; an item inserted or moved here
// needs the same change there.
const TItemPagfor kItensPagfor[] = {
    {"Crédito Conta Corrente", "01"},          {"Cheque OP - Ordem Pagamento", "02"}, {"DOC - Documento Ordem de Crédito", "03"},
    {"Crédito Conta Corrente Real Time", "05"}, {"TED CIP", "07"},                     {"TED STR", "08"},
    {"Título de Terceiro (Boleto Bancário)", "31"}, {"Rastreamento de Titulo (DDA)", "30"},
};

// Handles edits and radio groups; a null pointer or another kind of widget falls through both
// casts, so a findChild that finds nothing does no harm here. The background shows the lock on
// edits only.
void trava(QWidget* w, bool travado)
{
    if (auto* e = qobject_cast<ui::DBEdit*>(w)) {
        e->SetReadOnly(travado);
        ui::setColor(e, travado ? ui::clMenu : ui::clWindow);
    } else if (auto* g = qobject_cast<ui::DBRadioGroup*>(w)) {
        g->SetReadOnly(travado);
    }
}

}  // namespace

// Holds lists for 399 and 237 alone; another bank gets an empty list. The order is that of the
// tables, which the change handlers index directly.
QStringList TextosFormaLancamentoPropria(double Banco)
{
    QStringList out;
    if (Banco == 399)
        for (const TItemHSBC& i : kItensHSBC) out << L(i.texto);
    if (Banco == 237)
        for (const TItemPagfor& i : kItensPagfor) out << L(i.texto);
    return out;
}

// Creates the two combos whose handlers also choose the page. It runs after the pages exist: it
// needs TabHSBC as a parent and DBEdit19 to find the Pagfor header.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaFormasProprias()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    auto cria = [&](QWidget* pai, const char* nome, double banco, int x, int y) {
        auto* c = new ui::DBComboBox(pai, QString::fromLatin1(nome));
        c->SetDataSource(ds);
        c->SetDataField(QStringLiteral("DESCRICAO_MODALIDADE"));
        c->SetItems(TextosFormaLancamentoPropria(banco));
        ui::setBounds(c, x, y, 440, 24);
        // Chosen with the mouse only: the keyboard changes nothing.
        c->OnKeyDown = [](QObject*, int& k, Qt::KeyboardModifiers) { k = 0; };
        c->OnKeyPress = [](QObject*, QChar& k) { k = QChar(); };
        return c;
    };
    auto* topoHSBC = new ui::Panel(TabHSBC, QStringLiteral("pnlFormaLancamentoHSBC"));
    topoHSBC->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(topoHSBC, ui::Align::Top, 32);
    ui::setBounds(new ui::Label(topoHSBC, QStringLiteral("lblFormaLancamentoHSBC"), L("Forma de Lançamento")), 8, 8, 130, 16);
    DBComboBox2 = cria(topoHSBC, "DBComboBox2", 399, 150, 4);
    DBComboBox2->OnChange = [this](QObject*) { DBComboBox2Change(DBComboBox2); };
    // The Pagfor combo has no panel of its own and shares the one that holds DBEdit19, hence the
    // offsets to the right.
    QWidget* topoPagfor = DBEdit19->parentWidget();
    ui::setBounds(new ui::Label(topoPagfor, QStringLiteral("lblFormaLancamentoPagfor"), L("Forma de Lançamento")), 240, 9, 130, 16);
    DBComboBox1 = cria(topoPagfor, "DBComboBox1", 237, 380, 5);
    DBComboBox1->OnChange = [this](QObject*) { DBComboBox1Change(DBComboBox1); };
}

// Writes the chosen HSBC form into the row, shows its page, then sets locks and supplier bank from
// the same table entry.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox2Change(QObject*)
{
    const int indice = DBComboBox2->ItemIndex();
    // An unselected combo reports a negative index, which must not reach the table.
    if (!MainTable || !MainTable->Active() || indice < 0 || indice >= int(std::size(kItensHSBC))) return;
    if (campo("CODIGO_BANCO_MODALIDADE").AsFloat() != 399) return;
    const TItemHSBC& i = kItensHSBC[indice];
    // The blank item leaves before Edit(), so picking it does not put the row into editing.
    if (!i.codigo) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("MODALIDADE_PAGAMENTO").SetAsString(QString::fromLatin1(i.codigo));
    campo("DESCRICAO_MODALIDADE").SetAsString(L(i.texto));
    ui::TabSheet* folha = i.credito ? TabSheet1 : TabSheet2;
    folha->SetCaption(L(i.caption));
    // Visibility is set on both sheets each time, so the page of the previous form disappears
    // before the new one becomes active.
    for (ui::TabSheet* t : {TabSheet1, TabSheet2}) t->SetTabVisible(t == folha);
    PageControl3->SetActivePage(folha);
    PageControl3->setVisible(true);
    // Index 0 writes "1" only into an inserted row, while index 3 writes "2" into a saved row too.
    if (i.tipoConta && (!i.tipoContaSoInsercao || emInsercao())) campo("TIPO_CONTA").SetAsString(QString::fromLatin1(i.tipoConta));
    if (i.finalidade) campo("FINALIDADE_DOC").SetAsString(QString::fromLatin1(i.finalidade));
    // Set for code "31", boletos of other banks, where 399 left over from an earlier choice would
    // be wrong. That item does not have banco399, so the column stays empty for the user.
    if (i.limpa399 && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() == 399) campo("CODIGO_BANCO_FORNECEDOR").Clear();
    QWidget* inss = TabSheet1->findChild<QWidget*>(QStringLiteral("pnlCodigoPagamentoINSSHSBC"));
    if (i.credito) {
        // The state is passed both ways, so an item that does not lock these edits also releases
        // the lock left by the previous item.
        for (const char* n : {"DBEdit7", "DBEdit9"}) trava(TabSheet1->findChild<QWidget*>(QLatin1String(n)), i.agenciaTravada);
        for (const char* n : {"DBEdit8", "DBEdit10"}) trava(TabSheet1->findChild<QWidget*>(QLatin1String(n)), i.contaTravada);
        trava(TabSheet1->findChild<QWidget*>(QStringLiteral("VelmarDBRadioGroup12")), i.servicoTravado);
        if (!i.inss) {
            // The parameters are cleared along with hiding their panel; otherwise values the user
            // can no longer see would stay in the row.
            for (const char* n : {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"}) campo(n).Clear();
            inss->setVisible(false);
        } else {
            inss->setVisible(true);
        }
        // Only ever releases the amount; items without the flag leave it as it was.
        if (i.valorLivre) DBEditValor->SetReadOnly(false);
    }
    // A supplier bank already in the row is kept. After filling the column the matching exit
    // handler is called by hand, because a value set from code does not make the user leave the
    // edit; on the boleto page that brings the bank's name and default type.
    if (i.banco399 && campo("CODIGO_BANCO_FORNECEDOR").IsNull()) {
        campo("CODIGO_BANCO_FORNECEDOR").SetAsFloat(399);
        if (i.credito) DBEdit6Exit(DBEdit6);
        else
            for (TAbaCodBar& a : AbasCodBar)
                if (a.banco == 399) BancoFornecedorBoletoExit(a);
    }
}

// Writes the chosen Pagfor form and shows its single page. It steps aside when bank 237 uses the
// CNAB 240 layout.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox1Change(QObject*)
{
    const int indice = DBComboBox1->ItemIndex();
    if (!MainTable || !MainTable->Active() || indice < 0 || indice >= int(std::size(kItensPagfor))) return;
    if (campo("CODIGO_BANCO_MODALIDADE").AsFloat() != 237 || leiaute_pagfor == "CNAB 240") return;
    const TItemPagfor& i = kItensPagfor[indice];
    if (!emEdicao(MainTable)) MainTable->Edit();
    const QString c = QString::fromLatin1(i.codigo);
    campo("MODALIDADE_PAGAMENTO").SetAsString(c);
    campo("DESCRICAO_MODALIDADE").SetAsString(L(i.texto));
    // Each item shows exactly its page.
    ui::TabSheet* paginas[] = {TabSheet_cc, TabSheet_ChequeOp, TabSheet_doc, TabSheet_cc, TabSheet_doc, TabSheet_doc, TabSheet_terceiro, TabDDA};
    // Compares pages, not codes, since several items share one: "03", "07" and "08" all leave only
    // TabSheet_doc visible.
    for (int p = 0; p < PageControl2->PageCount(); ++p) PageControl2->Pages(p)->SetTabVisible(PageControl2->Pages(p) == paginas[indice]);
    arrumaPagfor(c, true);
    PageControl2->SetActivePage(paginas[indice]);
    // For a third-party boleto with a supplier bank already filled in, the bank's name and type
    // are refreshed on the 237 sub-tab that is not CNAB 240.
    if (c == "31" && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() > 0)
        for (TAbaCodBar& a : AbasCodBar)
            if (a.banco == 237 && !a.cnab240) BancoFornecedorBoletoExit(a);
}

// A code typed into the header is labelled with the bank's payment form of that code; a code
// the bank's list does not hold leaves no name of another code behind.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoDigitada()
{
    // Works only on a row already being edited and does not start an edit itself.
    if (!MainTable || !MainTable->Active() || !emEdicao(MainTable)) return;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    const QString c = codigo();
    std::optional<QString> texto;   // empty: the bank keeps no list here
    // Separates two cases that both leave texto empty: a bank without a list keeps its description
    // untouched, while a list that lacks the code gets the description cleared.
    bool temLista = true;
    if (banco == 399) {
        // The bank has to be settled before the code is read, because codes repeat: "05" is a
        // savings credit here and a real-time account credit in the Pagfor table.
        for (const TItemHSBC& i : kItensHSBC)
            if (i.codigo && c == QLatin1String(i.codigo)) texto = L(i.texto);
    } else if (banco == 237 && leiaute_pagfor != "CNAB 240") {
        for (const TItemPagfor& i : kItensPagfor)
            if (c == QLatin1String(i.codigo)) texto = L(i.texto);
    } else if (AbaListaModalidade()) {
        // These banks have no table in the program, so the name comes from the view, by bank and
        // code.
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #6018 */ descricao_modalidade FROM norva_fin.v_descricao_modalidade_pagto "
                                     "WHERE codigo_banco = :banco AND modalidade_pagamento = :codigo"));
        q.ParamByName(QStringLiteral("banco")).SetAsFloat(banco);
        q.ParamByName(QStringLiteral("codigo")).SetAsString(c);
        q.Open();
        if (!q.IsEmpty()) texto = q.Fields(0).AsString();
    } else {
        const TBancoModalidade* b = Banco(banco);
        temLista = b && !b->formas.itens.empty();
        if (temLista)
            for (const TItemForma& i : b->formas.itens)
                if (c == QLatin1String(i.codigo)) texto = L(i.texto);
    }
    if (!temLista) return;
    data::Field& descricao = campo("DESCRICAO_MODALIDADE");
    // An unknown code clears the description. A description that already matches is not written
    // again, which avoids a needless change to the row.
    if (!texto) descricao.Clear();
    else if (descricao.AsString() != *texto) descricao.SetAsString(*texto);
}

}  // namespace payables
