// The payment forms of the banks whose lists are built into the modality form: each list is a
// table of the text shown, the bank's code stored for it and what else the choice writes, read
// by one handler for every bank.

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

QString L(const char* s) { return QString::fromUtf8(s); }

bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

// What a choice writes besides its code.
enum Efeito : unsigned {
    LimpaContribuinte = 1u << 0,   // TIPO_CONTRIBUINTE, ID_CONTRIBUINTE
    ContaVazia = 1u << 1,          // account and its digit set empty
    LimpaConta = 1u << 2,          // agency, account and their digits cleared
    LimpaBanco = 1u << 3,          // supplier bank and its name cleared
    Receita6106 = 1u << 4,         // on insert: DARF Simples revenue 6106, gross revenue 0
    Parcela5 = 1u << 5,
    Contribuinte1 = 1u << 6,
    LimpaFilial = 1u << 7,
    PixChave = 1u << 8,            // the supplier's key into an empty key; bank, account and QR code cleared
    PixQrCode = 1u << 9,           // bank, account, key type and key cleared
    FinalidadeSempre = 1u << 10,   // the item's FINALIDADE_DOC written in any state, else on insert only
    FinalidadeVazia = 1u << 11,    // FINALIDADE_DOC set empty
    SantanderConta = 1u << 12,     // the supplier must bank with Santander
};

struct TItemForma {
    const char* texto;
    const char* codigo;
    unsigned efeitos = 0;
    double banco = 0;              // CODIGO_BANCO_FORNECEDOR written when not 0
    const char* finalidade = nullptr;
    const char* compensacao = nullptr;
};

// The defaults every choice of a list lays down first, and the rules after the item's own.
struct TListaFormas {
    double banco;
    bool cnab240;                  // Bradesco's CNAB 240 list (237 only)
    const char* combo;
    std::vector<TItemForma> itens;
    bool limpaInssAntes;
    const char* finalidadeInsercao;  // on insert, before the item
    bool contribuinteInsercao;       // on insert: TIPO_CONTRIBUINTE 2
    const char* compensacaoInsercao;
    bool limpaInssSalvo16;           // afterwards the INSS code is cleared unless the code is 16
};

const std::vector<TListaFormas>& listas()
{
    static const std::vector<TListaFormas> l = {
        {1, false, "dbFormaLancamento",
         {{"Crédito em Conta Corrente", "01", LimpaContribuinte, 1},
          {"Crédito Administrativo", "02", ContaVazia | LimpaContribuinte},
          {"DOC/TED - Documento de Crédito", "03", LimpaContribuinte},
          {"Cartão Salário", "04", LimpaContribuinte | FinalidadeSempre, 0, "30"},
          {"Crédito em Conta Poupança", "05", 0, 0, "20"},
          {"OP à disposição", "10", LimpaBanco | LimpaConta},
          {"Liquidação de Títulos do próprio Banco", "30", 0, 0, "98"},
          {"Pagamento de Títulos de outros Bancos", "31", 0, 0, "98"},
          {"Pagamento de Contas e Tributos com Código de Barras", "11", 0, 0, "98"},
          {"Tributo - DARF Normal", "16", 0, 0, "98"},
          {"Tributo - GPS (Guia da Previdência Social)", "17", 0, 0, "98"},
          {"Tributo - DARF Simples", "18", Receita6106, 0, "98"},
          {"Tributo - DARJ", "21", 0, 0, "98"},
          {"Tributo - GARE-SP ICMS", "22", 0, 0, "98"},
          {"Tributo - GARE-SP DR", "23", 0, 0, "98"},
          {"Tributo - GARE-SP ITCMD", "24", 0, 0, "98"}},
         true, "20", false, nullptr, false},
        {356, false, "dbFormaLancamentoReal",
         {{"Crédito em Conta Corrente", "01", LimpaContribuinte, 356},
          {"Cheque Pagamento / Administrativo", "02", ContaVazia | LimpaContribuinte},
          {"DOC / TED", "03", LimpaContribuinte},
          {"Recibo (OP à Disposição)", "10", ContaVazia | LimpaContribuinte, 356},
          {"Pagamento de Contas e Tributos com Código de Barras", "11", 0, 0, "22"},
          {"Tributo - DARF Normal", "16", 0, 0, "22"},
          {"Tributo - GPS (Guia da Previdência Social)", "17", 0, 0, "22"},
          {"Tributo - DARF Simples", "18", Receita6106, 0, "22"},
          {"Pagamento com Autenticação", "20"},
          {"Tributo - GARE SP ICMS", "22", 0, 0, "22"},
          {"Tributo - GARE SP DR", "23", 0, 0, "22"},
          {"Tributo - GARE SP ITCMD", "24", 0, 0, "22"},
          {"Tributo - IPVA SP", "25", 0, 0, "22"},
          {"Tributo - Licenciamento SP", "26", FinalidadeSempre, 0, "22"},
          {"Tributo - DPVAT SP", "27", FinalidadeSempre | Parcela5, 0, "22"},
          {"Liquidação de Títulos do Próprio Banco", "30", FinalidadeSempre, 0, "98"},
          {"Pagamento de Títulos de Outros Bancos", "31", FinalidadeSempre | LimpaContribuinte, 0, "98"},
          {"TED - Outra Titularidade", "41", LimpaContribuinte},
          {"TED - Mesma Titularidade", "43", LimpaContribuinte}},
         true, "20", true, nullptr, false},
        {409, false, "dbFormaLancamentoUnb",
         {{"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01", LimpaContribuinte, 0, "2"},
          {"Crédito em Conta Corrente do Unibanco", "02", LimpaContribuinte, 409, "2", "5"},
          {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03", LimpaContribuinte | FinalidadeVazia, 409},
          {"Ordem Pagamento/Cheque Administrativo", "04", LimpaContribuinte, 409, "7"},
          {"Liquidação de Títulos do Próprio Banco", "30", LimpaContribuinte},
          {"Pagamento de Títulos de Outros Bancos", "31", LimpaContribuinte | FinalidadeSempre, 0, "9"},
          {"Tributo - DARF Simples", "05", Contribuinte1 | FinalidadeSempre | Receita6106, 0, "6"},
          {"Tributo - DARF Normal", "06", Contribuinte1 | FinalidadeSempre, 0, "6"},
          {"Tributo - GPS (Guia da Previdência Social)", "07", Contribuinte1 | FinalidadeSempre, 0, "6"}},
         true, nullptr, false, "5", false},
        {745, false, "dbFormaLancamentoCtb",
         {{"DOC COMPE", "071", LimpaFilial},
          {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072", LimpaFilial},
          {"Cheque administrativo", "073"},
          {"Pagamento de título bancário (Ficha de Compensação)", "081", LimpaFilial},
          {"TED (novo)", "083", LimpaFilial}},
         true, nullptr, false, nullptr, false},
        {341, false, "dbFormaLancamentoItau",
         {{"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01"},
          {"CHEQUE PAGAMENTO/ADMINISTRATIVO", "02", LimpaConta},
          {"DOC \"C\"", "03"},
          {"CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05"},
          {"CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06"},
          {"DOC \"D\"", "07"},
          {"ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10", LimpaConta},
          {"PAGAMENTO DE CONCESSIONÁRIAS", "13"},
          {"DARF NORMAL", "16"},
          {"GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17"},
          {"DARF SIMPLES", "18"},
          {"IPTU", "19"},
          {"GARE - SP ICMS", "22"},
          {"IPVA", "25"},
          {"DPVAT", "27"},
          {"GR-PR - COM CÓDIGO DE BARRAS", "28"},
          {"PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30"},
          {"PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31"},
          {"TED - OUTRO TITULAR", "41"},
          {"TED - MESMO TITULAR", "43"},
          {"CARTÃO SALÁRIO", "60"},
          {"PIX TRANSFERÊNCIA", "45", PixChave},
          {"PIX QR-CODE", "47", PixQrCode}},
         false, "20", true, nullptr, true},
        {33, false, "dbFormaLancamentoSantander",
         {{"Crédito em Conta Corrente", "01", SantanderConta, 0, nullptr, "000"},
          {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03", 0, 0, nullptr, "700"},
          {"Crédito em Conta Poupança", "05"},
          {"Ordem de Pagamento/Recibo", "10", LimpaConta},
          {"Pagamento de Contas e Tributos com Código de Barras", "11"},
          {"Tributo - DARF Normal", "16"},
          {"Tributo - GPS (Guia da Previdência Social)", "17"},
          {"Tributo - DARF Simples", "18"},
          {"Caixa \"Autenticação\"", "20"},
          {"Tributo - GARE SP ICMS", "22"},
          {"Tributo - GARE SP DR", "23"},
          {"Tributo - GARE SP ITCMD", "24"},
          {"Tributo - IPVA SP, RS e MG", "25"},
          {"Tributo - LICENCIAMENTO SP, RS e MG", "26"},
          {"Tributo - DPVAT SP, RS e MG", "27"},
          {"Liquidação de Títulos do Próprio Banco", "30"},
          {"Liquidação de Títulos outros Bancos", "31"},
          {"Ordem de Crédito por Teleprocessamento - OCT", "35"}},
         true, "20", false, nullptr, true},
        {237, true, "DBCBFormaLancamentoBradesco",
         {{"Cadastro de favorecidos \t", "99"},
          {"Cartão Salário\t", "04"},
          {"Cheque Pagamento / Administrativo\t", "02", LimpaConta},
          {"Crédito em Conta Corrente\t", "01"},
          {"Crédito em Conta Poupança\t", "05"},
          {"Débito em Conta Corrente\t", "50"},
          {"Depósito Judicial em Conta Corrente\t", "71"},
          {"Depósito Judicial em Poupança\t", "72"},
          {"DOC/TED\t", "03"},
          {"Extrato de Conta Corrente\t", "40"},
          {"Extrato de Conta Investimento\t", "73"},
          {"Extrato para Gestão de Caixa\t", "70"},
          {"Liquidação de Títulos do Próprio Banco", "30"},
          {"OP à Disposição\t", "10"},
          {"Pagamento com Autenticação\t", "20"},
          {"Pagamento de Contas e Tributos com Código de Barras\t", "11"},
          {"Pagamento de Títulos de Outros Bancos", "31"},
          {"Pix QR-CODE", "47", PixQrCode},
          {"Pix Transferência", "45", PixChave},
          {"TED - Mesma Titularidade \t", "43"},
          {"TED - Outra Titularidade \t", "41"},
          {"TED para Transferência de Conta Investimento\t", "44"},
          {"Tributo - DARF Normal\t", "16"},
          {"Tributo - DARF Simples\t", "18"},
          {"Tributo - DARJ\t", "21"},
          {"Tributo - DPVAT\t", "27"},
          {"Tributo - GARE-SP DR\t", "23"},
          {"Tributo - GARE-SP ICMS\t", "22"},
          {"Tributo - GARE-SP ITCMD\t", "24"},
          {"Tributo - GPS (Guia da Previdência Social)\t", "17"},
          {"Tributo - IPTU - Prefeituras\t", "19"},
          {"Tributo - IPVA\t", "25"},
          {"Tributo - Licenciamento\t", "26"}},
         false, "01", true, nullptr, true},
    };
    return l;
}

const char* const kInss[] = {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
const char* const kConta[] = {"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};

}  // namespace

QStringList TextosFormaLancamento(double Banco, bool Cnab240)
{
    QStringList out;
    for (const TListaFormas& l : listas())
        if (l.banco == Banco && l.cnab240 == Cnab240)
            for (const TItemForma& i : l.itens) out << L(i.texto);
    return out;
}

QString CodigoFormaLancamento(double Banco, bool Cnab240, int Indice)
{
    for (const TListaFormas& l : listas())
        if (l.banco == Banco && l.cnab240 == Cnab240 && Indice >= 0 && Indice < int(l.itens.size()))
            return QString::fromLatin1(l.itens[std::size_t(Indice)].codigo);
    return {};
}

void TF_Titulo_Pagar_Detalhe_Modalidade::criaFormasLancamento()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    for (const TListaFormas& l : listas()) {
        TAbaBanco* b = nullptr;
        for (TAbaBanco* aba : AbasBanco)
            if (aba->banco == l.banco) b = aba;
        auto* topo = new ui::Panel(b->aba, "pnlFormaLancamento" + b->sufixo);
        topo->SetBevelOuter(ui::BevelKind::None);
        ui::setAlign(topo, ui::Align::Top, 32);
        auto* r = new ui::Label(topo, "lblFormaLancamento" + b->sufixo, L("Forma de Lançamento"));
        ui::setBounds(r, 8, 8, 130, 16);
        auto* c = new ui::DBComboBox(topo, QString::fromLatin1(l.combo));
        c->SetDataSource(ds);
        c->SetDataField(QStringLiteral("DESCRICAO_MODALIDADE"));
        QStringList textos;
        for (const TItemForma& i : l.itens) textos << L(i.texto);
        c->SetItems(textos);
        ui::setBounds(c, 150, 4, 560, 24);
        const double banco = l.banco;
        c->OnChange = [this, c, banco](QObject*) { FormaLancamentoChange(banco, c->ItemIndex(), true); };
        CombosFormaLancamento.push_back(c);
    }
}

// A payment form picked from a built-in list: its code, what goes with it, then the arrangement.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoChange(double Banco, int Indice, bool Configura)
{
    if (!MainTable || !MainTable->Active()) return;
    if (campo("CODIGO_BANCO_MODALIDADE").AsFloat() != Banco) return;
    const bool cnab240 = Banco == 237;
    const TListaFormas* lista = nullptr;
    for (const TListaFormas& l : listas())
        if (l.banco == Banco && l.cnab240 == cnab240) lista = &l;
    if (!lista) return;
    const bool escolhido = Indice >= 0 && Indice < int(lista->itens.size());
    // Only Banco do Brasil's mapping lays down its defaults without a chosen item.
    if (!escolhido && Banco != 1) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    const bool insercao = emInsercao();
    auto limpa = [this](const auto& campos) {
        for (const char* n : campos) campo(n).Clear();
    };
    auto texto = [this](const char* n, const char* v) { campo(n).SetAsString(QString::fromLatin1(v)); };

    if (lista->limpaInssAntes) limpa(kInss);
    if (Banco == 745) limpa(std::initializer_list<const char*>{"FINALIDADE_DOC", "CODIGO_COMPENSACAO"});
    if (insercao) {
        texto("TIPO_PESSOA_FAVORECIDO", "F");
        if (lista->contribuinteInsercao) texto("TIPO_CONTRIBUINTE", "2");
        if (lista->finalidadeInsercao) texto("FINALIDADE_DOC", lista->finalidadeInsercao);
        if (lista->compensacaoInsercao) texto("CODIGO_COMPENSACAO", lista->compensacaoInsercao);
    }
    if (!escolhido) return;
    // Santander: any form but the credit in a Santander account pays the supplier's own bank.
    if (Banco == 33 && Indice != 0)
        if (const std::optional<QVariant> b = bancoFornecedorDoTitulo()) {
            campo("CODIGO_BANCO_FORNECEDOR").SetAsVariant(*b);
            campo("BANCO_CREDITO").SetAsVariant(nomeBancoFornecedor());
        }
    const TItemForma& i = lista->itens[std::size_t(Indice)];
    campo("MODALIDADE_PAGAMENTO").SetAsString(QString::fromLatin1(i.codigo));
    campo("DESCRICAO_MODALIDADE").SetAsString(L(i.texto));
    const unsigned e = i.efeitos;
    if (i.banco) campo("CODIGO_BANCO_FORNECEDOR").SetAsFloat(i.banco);
    if (i.finalidade && (insercao || e & FinalidadeSempre)) {
        // Real's bar-code payments are taxes only when they pay FGTS.
        const bool fgtsReal = Banco == 356 && QLatin1String(i.codigo) == "11" && campo("PAGAMENTO_FGTS").AsFloat() == 0;
        texto("FINALIDADE_DOC", fgtsReal ? "98" : i.finalidade);
    }
    if (e & FinalidadeVazia) campo("FINALIDADE_DOC").SetAsString(QString());
    if (i.compensacao) texto("CODIGO_COMPENSACAO", i.compensacao);
    if (e & LimpaContribuinte) limpa(std::initializer_list<const char*>{"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"});
    if (e & ContaVazia)
        for (const char* n : {"CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"}) campo(n).SetAsString(QString());
    if (e & LimpaConta) limpa(kConta);
    if (e & LimpaBanco) limpa(std::initializer_list<const char*>{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"});
    if (e & Receita6106 && insercao) {
        texto("CODIGO_RECEITA_TRIBUTO", "6106");
        campo("VALOR_RECEITA_BRUTA_ACUMULADA").SetAsFloat(0);
    }
    if (e & Parcela5) texto("NUMERO_PARCELA_NOTIFICACAO", "5");
    if (e & Contribuinte1) texto("TIPO_CONTRIBUINTE", "1");
    if (e & LimpaFilial) campo("CODIGO_FILIAL").Clear();
    if (e & (PixChave | PixQrCode)) {
        limpa(std::initializer_list<const char*>{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"});
        limpa(kConta);
        if (e & PixChave) {
            campo("PIX_QRCODE").Clear();
            const QVariant fornecedor = Detalhe()->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsVariant();
            for (const char* n : {"CHAVE_PIX", "TIPO_CHAVE"})
                if (campo(n).AsString().isEmpty())
                    campo(n).SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.FORNECEDOR"), QString::fromLatin1(n),
                                                              QStringLiteral("CODIGO_FORNECEDOR"), QString(), fornecedor));
        } else {
            limpa(std::initializer_list<const char*>{"TIPO_CHAVE", "CHAVE_PIX"});
        }
        if (Banco == 341) campo("FINALIDADE_DOC").SetAsString(cxDBRG_itau_pix->Values.value(2));
    }
    if (e & SantanderConta && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() != 33) {
        ui::application().MessageBox(L("Atenção !\n\nÉ necessário que o fornecedor, possua uma conta no Banco Santander para efetuar o pagamento!!"),
                                     L(".:: Somente Transferência Bancária ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
        campo("CODIGO_BANCO_FORNECEDOR").SetAsFloat(33);
    }
    // Real: only the credit forms and the title payments keep a favoured party.
    if (Banco == 356 && !(Indice <= 4 || Indice >= 15)) {
        campo("RAZAO_SOCIAL_FAVORECIDO").SetAsString(QString());
        campo("TIPO_PESSOA_FAVORECIDO").SetAsString(QString());
    }
    const QString c = codigo();
    if (lista->limpaInssSalvo16 && c != "16") limpa(kInss);
    if (Banco == 341) Itau.credito->SetTabVisible(false);
    if (Banco == 33 && QStringList{"11", "16", "17", "18", "22", "23", "24", "25", "26", "27", "30", "31", "35"}.contains(c)
        && !Detalhe()->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("OBSERVACAO_PAGFOR")).AsString().isEmpty())
        ui::MessageDlg(L("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não permite o envio.\n"
                         "Por Favor verificar."),
                       ui::MsgDlgType::Warning, ui::mbOK);
    if (Configura) ConfiguraTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaFormaLancamentoBrasil()
{
    if (!MainTable || !MainTable->Active() || campo("CODIGO_BANCO_MODALIDADE").AsFloat() != 1) return;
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
    bool tipoContaSoInsercao;
    const char* finalidade;
    bool banco399;        // an empty supplier bank becomes HSBC
    bool agenciaTravada, contaTravada, servicoTravado, inss, valorLivre, limpa399;
};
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
const TItemPagfor kItensPagfor[] = {
    {"Crédito Conta Corrente", "01"},          {"Cheque OP - Ordem Pagamento", "02"}, {"DOC - Documento Ordem de Crédito", "03"},
    {"Crédito Conta Corrente Real Time", "05"}, {"TED CIP", "07"},                     {"TED STR", "08"},
    {"Título de Terceiro (Boleto Bancário)", "31"}, {"Rastreamento de Titulo (DDA)", "30"},
};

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

QStringList TextosFormaLancamentoPropria(double Banco)
{
    QStringList out;
    if (Banco == 399)
        for (const TItemHSBC& i : kItensHSBC) out << L(i.texto);
    if (Banco == 237)
        for (const TItemPagfor& i : kItensPagfor) out << L(i.texto);
    return out;
}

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
    QWidget* topoPagfor = DBEdit19->parentWidget();
    ui::setBounds(new ui::Label(topoPagfor, QStringLiteral("lblFormaLancamentoPagfor"), L("Forma de Lançamento")), 240, 9, 130, 16);
    DBComboBox1 = cria(topoPagfor, "DBComboBox1", 237, 380, 5);
    DBComboBox1->OnChange = [this](QObject*) { DBComboBox1Change(DBComboBox1); };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox2Change(QObject*)
{
    const int indice = DBComboBox2->ItemIndex();
    if (!MainTable || !MainTable->Active() || indice < 0 || indice >= int(std::size(kItensHSBC))) return;
    if (campo("CODIGO_BANCO_MODALIDADE").AsFloat() != 399) return;
    const TItemHSBC& i = kItensHSBC[indice];
    if (!i.codigo) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("MODALIDADE_PAGAMENTO").SetAsString(QString::fromLatin1(i.codigo));
    campo("DESCRICAO_MODALIDADE").SetAsString(L(i.texto));
    ui::TabSheet* folha = i.credito ? TabSheet1 : TabSheet2;
    folha->SetCaption(L(i.caption));
    for (ui::TabSheet* t : {TabSheet1, TabSheet2}) t->SetTabVisible(t == folha);
    PageControl3->SetActivePage(folha);
    PageControl3->setVisible(true);
    if (i.tipoConta && (!i.tipoContaSoInsercao || emInsercao())) campo("TIPO_CONTA").SetAsString(QString::fromLatin1(i.tipoConta));
    if (i.finalidade) campo("FINALIDADE_DOC").SetAsString(QString::fromLatin1(i.finalidade));
    if (i.limpa399 && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() == 399) campo("CODIGO_BANCO_FORNECEDOR").Clear();
    QWidget* inss = TabSheet1->findChild<QWidget*>(QStringLiteral("pnlCodigoPagamentoINSSHSBC"));
    if (i.credito) {
        for (const char* n : {"DBEdit7", "DBEdit9"}) trava(TabSheet1->findChild<QWidget*>(QLatin1String(n)), i.agenciaTravada);
        for (const char* n : {"DBEdit8", "DBEdit10"}) trava(TabSheet1->findChild<QWidget*>(QLatin1String(n)), i.contaTravada);
        trava(TabSheet1->findChild<QWidget*>(QStringLiteral("VelmarDBRadioGroup12")), i.servicoTravado);
        if (!i.inss) {
            for (const char* n : {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"}) campo(n).Clear();
            inss->setVisible(false);
        } else {
            inss->setVisible(true);
        }
        if (i.valorLivre) DBEditValor->SetReadOnly(false);
    }
    if (i.banco399 && campo("CODIGO_BANCO_FORNECEDOR").IsNull()) {
        campo("CODIGO_BANCO_FORNECEDOR").SetAsFloat(399);
        if (i.credito) DBEdit6Exit(DBEdit6);
        else
            for (TAbaCodBar& a : AbasCodBar)
                if (a.banco == 399) BancoFornecedorBoletoExit(a);
    }
}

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
    for (int p = 0; p < PageControl2->PageCount(); ++p) PageControl2->Pages(p)->SetTabVisible(PageControl2->Pages(p) == paginas[indice]);
    arrumaPagfor(c, true);
    PageControl2->SetActivePage(paginas[indice]);
    if (c == "31" && campo("CODIGO_BANCO_FORNECEDOR").AsFloat() > 0)
        for (TAbaCodBar& a : AbasCodBar)
            if (a.banco == 237 && !a.cnab240) BancoFornecedorBoletoExit(a);
}

// A code typed into the header is labelled with the bank's payment form of that code; a code
// the bank's list does not hold leaves no name of another code behind.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoDigitada()
{
    if (!MainTable || !MainTable->Active() || !emEdicao(MainTable)) return;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    const QString c = codigo();
    std::optional<QString> texto;   // empty: the bank keeps no list here
    bool temLista = true;
    if (banco == 399) {
        for (const TItemHSBC& i : kItensHSBC)
            if (i.codigo && c == QLatin1String(i.codigo)) texto = L(i.texto);
    } else if (banco == 237 && leiaute_pagfor != "CNAB 240") {
        for (const TItemPagfor& i : kItensPagfor)
            if (c == QLatin1String(i.codigo)) texto = L(i.texto);
    } else if (AbaListaModalidade()) {
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #6018 */ descricao_modalidade FROM norva_fin.v_descricao_modalidade_pagto "
                                     "WHERE codigo_banco = :banco AND modalidade_pagamento = :codigo"));
        q.ParamByName(QStringLiteral("banco")).SetAsFloat(banco);
        q.ParamByName(QStringLiteral("codigo")).SetAsString(c);
        q.Open();
        if (!q.IsEmpty()) texto = q.Fields(0).AsString();
    } else {
        temLista = false;
        for (const TListaFormas& l : listas())
            if (l.banco == banco) {
                temLista = true;
                for (const TItemForma& i : l.itens)
                    if (c == QLatin1String(i.codigo)) texto = L(i.texto);
            }
    }
    if (!temLista) return;
    data::Field& descricao = campo("DESCRICAO_MODALIDADE");
    if (!texto) descricao.Clear();
    else if (descricao.AsString() != *texto) descricao.SetAsString(*texto);
}

}  // namespace payables
