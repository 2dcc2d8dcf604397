// The banks of the modality form, each once with what sets it apart (its tab, arrangement,
// payment forms and the checks of its rows); the supplier's bank on the account-credit
// sub-tabs: its name stored with the row, its search, and Citibank's branch with its own list.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Used where a literal holds accents, in the message and the SQL below. The captions in Bancos()
// are stored as written, so they do not pass through here.
QString L(const char* s) { return QString::fromUtf8(s); }

// True only while a row is being changed or inserted; a null dataset counts as not editing. The
// exit handler of the supplier's bank stops on false, while the searches call Edit() themselves.
bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

using modalidade::pesquisa;

// Looks a bank's name up by its code. There is no handler for failures here, so an exception from
// the lookup reaches the caller. A result without text is what BancoFornecedorCreditoExit takes as
// "no such bank".
QVariant nomeBanco(const QVariant& banco)
{
    return U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"), QString(), banco);
}

// The tax panels of banks 1, 33 and 356. Unibanco writes its own list, this one plus "Documento",
// and Citibank's entry has none. Bancos() copies both lists on its first call, which must
// therefore come after this file's globals are initialised.
const QStringList kTodosPaineis = {"Exercicio", "Parcela", "Receita", "Outras", "IE", "Divida", "Servico", "FGTS"};
// For banks 237 and 341: no "FGTS", but "Honorario", "Codigo" and "Referencia" in addition. A
// panel meant for every bank with taxes has to be added to both lists and to Unibanco's own.
const QStringList kPaineisInss = {"Exercicio", "Parcela", "Receita", "Outras", "IE", "Divida", "Servico", "Honorario", "Codigo", "Referencia"};

}  // namespace

// The table is static and shared by all instances of the form. That works because each tab and
// arrangement is stored as a pointer to member, such as &F::Itau, which a form resolves against
// itself; nothing in an entry may point at a control of one particular form. Payment-form
// behaviour is data too: flags joined with |, so a new form is normally a new row and not a new
// branch in code.
const std::vector<TBancoModalidade>& TF_Titulo_Pagar_Detalhe_Modalidade::Bancos()
{
    using namespace modalidade;
    using F = TF_Titulo_Pagar_Detalhe_Modalidade;
    using R = TRegrasBanco;
    // Built on the first call and constant afterwards. Payment-form codes are text and their
    // leading zeros count: each code in .cheques and .codigosCodBar repeats one from the same
    // bank's .itens, as Citibank's "073" or Itaú's "02". .semDocumento holds pairs of first and
    // last code, a single code being written twice: Banco do Brasil's {11, 11}, {16, 18}, {21, 24}
    // take in 11, 17 and 24 but not 30. Members left out keep their defaults, and those given must
    // follow the order of their declaration.
    static const std::vector<TBancoModalidade> bancos = {
        {.banco = 1,
         .aba = &F::BB,
         .nomeAba = "TabBrasil",
         .caption = "Banco do Brasil",
         .paginas = "pgFormaLancBB",
         .subAbas = {"TabCreditoCCBB", "TabDupBancariaBB", "TabTributoBB"},
         .paineis = kTodosPaineis,
         .arruma = &F::arrumaBanco1,
         .cheques = {"02"},
         .rotuloCodBar = "lblCodBarBB",
         .codigosCodBar = {"30", "31"},
         .limpaCodBar = "btnApagaCodBarBB",
         .formas = {.combo = "dbFormaLancamento",
                    .itens = {{"Crédito em Conta Corrente", "01", LimpaContribuinte, 1},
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
                    .limpaInssAntes = true,
                    .finalidadeInsercao = "20",
                    .padroesSemEscolha = true},
         .regras = {.documento = R::Inicio, .semDocumento = {{11, 11}, {16, 18}, {21, 24}}}},
        {.banco = 33,
         .aba = &F::Santander,
         .nomeAba = "TabSantander",
         .caption = "Santander",
         .paginas = "pgFormaLancSantander",
         .subAbas = {"TabCreditoCCSantander", "TabDupBancariaSantander", "TabTributoSantander", "TabIpvaSantander",
                     "TabContasTributosComCodigoBarrasSantander"},
         .paineis = kTodosPaineis,
         .arruma = &F::arrumaSantander,
         .rotuloCodBar = "lblCodBarSantander",
         .codigosCodBar = {"11", "30", "31"},
         .limpaCodBar = "SpeedButton23",
         .formas = {.combo = "dbFormaLancamentoSantander",
                    .itens = {{"Crédito em Conta Corrente", "01", SantanderConta, 0, nullptr, "000"},
                              {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03", 0, 0, nullptr, "700"},
                              {"Crédito em Conta Poupança", "05"},
                              {"Ordem de Pagamento/Recibo", "10", LimpaConta},
                              {"Pagamento de Contas e Tributos com Código de Barras", "11", AvisaObservacao},
                              {"Tributo - DARF Normal", "16", AvisaObservacao},
                              {"Tributo - GPS (Guia da Previdência Social)", "17", AvisaObservacao},
                              {"Tributo - DARF Simples", "18", AvisaObservacao},
                              {"Caixa \"Autenticação\"", "20"},
                              {"Tributo - GARE SP ICMS", "22", AvisaObservacao},
                              {"Tributo - GARE SP DR", "23", AvisaObservacao},
                              {"Tributo - GARE SP ITCMD", "24", AvisaObservacao},
                              {"Tributo - IPVA SP, RS e MG", "25", AvisaObservacao},
                              {"Tributo - LICENCIAMENTO SP, RS e MG", "26", AvisaObservacao},
                              {"Tributo - DPVAT SP, RS e MG", "27", AvisaObservacao},
                              {"Liquidação de Títulos do Próprio Banco", "30", AvisaObservacao},
                              {"Liquidação de Títulos outros Bancos", "31", AvisaObservacao},
                              {"Ordem de Crédito por Teleprocessamento - OCT", "35", AvisaObservacao}},
                    .limpaInssAntes = true,
                    .finalidadeInsercao = "20",
                    .limpaInssSalvo16 = true,
                    .bancoDoFornecedor = true},
         .regras = {.guardaCodigoBarras = {"11", "30", "31"}}},
        {.banco = 237,
         .aba = &F::Bradesco,
         .nomeAba = "TabBradescoCNAB240",
         .caption = "Bradesco",
         .paginas = "pgFormaLancBradesco",
         .subAbas = {"TabCreditoCCBradesco", "TabDupBancariaBradesco", "TabTributoBradesco", "TabIpvaBradeco",
                     "TabContasTributosComCodigoBarras"},
         .paineis = kPaineisInss,
         .arruma = &F::arrumaBradesco,
         .cheques = {"02"},
         .rotuloCodBar = "Label230",
         .codigosCodBar = {"19", "30", "31"},
         .limpaCodBar = "SpeedButton26",
         .cnab240 = true,
         .formas = {.combo = "DBCBFormaLancamentoBradesco",
                    .itens = {{"Cadastro de favorecidos \t", "99"},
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
                    .finalidadeInsercao = "01",
                    .contribuinteInsercao = true,
                    .limpaInssSalvo16 = true},
         .regras = {.documento = R::Inicio,
                    .exigePixChave = {"TIPO_CHAVE", "CHAVE_PIX", "TIPO_CONTA", "FINALIDADE_DOC"},
                    .exigePixQrCode = {"PIX_QRCODE", "TIPO_CONTA", "FINALIDADE_DOC"},
                    .pixAntesDoDocumento = true,
                    .codigoBanco = true,
                    .soCnab240 = true}},
        {.banco = 341,
         .aba = &F::Itau,
         .nomeAba = "TabItau",
         .caption = "Itaú",
         .paginas = "pgFormaLancItau",
         .subAbas = {"TabCreditoCCItau", "TabDupBancariaItau", "TabTributoItau", "TabIpvaItau"},
         .paineis = kPaineisInss,
         .arruma = &F::arrumaItau,
         .cheques = {"02"},
         .rotuloCodBar = "lblCodBarItau",
         .codigosCodBar = {"13", "19", "28", "30", "31"},
         .limpaCodBar = "SpeedButton22",
         .formas = {.combo = "dbFormaLancamentoItau",
                    .itens = {{"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01"},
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
                              // A PIX pays suppliers: Itau's service type 20.
                              {"PIX TRANSFERÊNCIA", "45", PixChave | FinalidadeSempre, 0, "20"},
                              {"PIX QR-CODE", "47", PixQrCode | FinalidadeSempre, 0, "20"}},
                    .finalidadeInsercao = "20",
                    .contribuinteInsercao = true,
                    .limpaInssSalvo16 = true,
                    .escondeCredito = true},
         .regras = {.documento = R::Inicio,
                    .semDocumento = {{16, 19}, {22, 22}, {25, 25}, {27, 28}},
                    .exigePixChave = {"TIPO_CHAVE", "CHAVE_PIX", "FINALIDADE_DOC"},
                    .exigePixQrCode = {"PIX_QRCODE", "FINALIDADE_DOC"},
                    .contaAntesDaChave = true}},
        {.banco = 356,
         .aba = &F::Real,
         .nomeAba = "TabReal",
         .caption = "Banco Real",
         .paginas = "pgFormaLancReal",
         .subAbas = {"TabCreditoCCReal", "TabDupBancariaReal", "TabTributoReal", "TabIpvaReal"},
         .paineis = kTodosPaineis,
         .arruma = &F::arrumaReal,
         .cheques = {"02"},
         .rotuloCodBar = "lblCodBarReal",
         .codigosCodBar = {"30", "31"},
         .limpaCodBar = "SpeedButton16",
         // Only the credit forms and the title payments keep a favoured party.
         .formas = {.combo = "dbFormaLancamentoReal",
                    .itens = {{"Crédito em Conta Corrente", "01", LimpaContribuinte, 356},
                              {"Cheque Pagamento / Administrativo", "02", ContaVazia | LimpaContribuinte},
                              {"DOC / TED", "03", LimpaContribuinte},
                              {"Recibo (OP à Disposição)", "10", ContaVazia | LimpaContribuinte, 356},
                              {"Pagamento de Contas e Tributos com Código de Barras", "11", FinalidadeFgts, 0, "22"},
                              {"Tributo - DARF Normal", "16", LimpaFavorecido, 0, "22"},
                              {"Tributo - GPS (Guia da Previdência Social)", "17", LimpaFavorecido, 0, "22"},
                              {"Tributo - DARF Simples", "18", Receita6106 | LimpaFavorecido, 0, "22"},
                              {"Pagamento com Autenticação", "20", LimpaFavorecido},
                              {"Tributo - GARE SP ICMS", "22", LimpaFavorecido, 0, "22"},
                              {"Tributo - GARE SP DR", "23", LimpaFavorecido, 0, "22"},
                              {"Tributo - GARE SP ITCMD", "24", LimpaFavorecido, 0, "22"},
                              {"Tributo - IPVA SP", "25", LimpaFavorecido, 0, "22"},
                              {"Tributo - Licenciamento SP", "26", FinalidadeSempre | LimpaFavorecido, 0, "22"},
                              {"Tributo - DPVAT SP", "27", FinalidadeSempre | Parcela5 | LimpaFavorecido, 0, "22"},
                              {"Liquidação de Títulos do Próprio Banco", "30", FinalidadeSempre, 0, "98"},
                              {"Pagamento de Títulos de Outros Bancos", "31", FinalidadeSempre | LimpaContribuinte, 0, "98"},
                              {"TED - Outra Titularidade", "41", LimpaContribuinte},
                              {"TED - Mesma Titularidade", "43", LimpaContribuinte}},
                    .limpaInssAntes = true,
                    .finalidadeInsercao = "20",
                    .contribuinteInsercao = true}},
        {.banco = 409,
         .aba = &F::Unb,
         .nomeAba = "TabUnibanco",
         .caption = "Unibanco",
         .paginas = "pgFormaLancUnb",
         .subAbas = {"TabCreditoCCUnb", "TabDupBancariaUnb", "TabTributoUnb"},
         .paineis = {"Exercicio", "Parcela", "Receita", "Outras", "IE", "Divida", "Servico", "FGTS", "Documento"},
         .arruma = &F::arrumaUnibanco,
         .cheques = {"04"},
         .rotuloCodBar = "lblCodBarUnb",
         .codigosCodBar = {"30", "31"},
         .limpaCodBar = "SpeedButton18",
         .formas = {.combo = "dbFormaLancamentoUnb",
                    .itens = {{"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01", LimpaContribuinte, 0, "2"},
                              {"Crédito em Conta Corrente do Unibanco", "02", LimpaContribuinte, 409, "2", "5"},
                              {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03", LimpaContribuinte | FinalidadeVazia, 409},
                              {"Ordem Pagamento/Cheque Administrativo", "04", LimpaContribuinte, 409, "7"},
                              {"Liquidação de Títulos do Próprio Banco", "30", LimpaContribuinte},
                              {"Pagamento de Títulos de Outros Bancos", "31", LimpaContribuinte | FinalidadeSempre, 0, "9"},
                              {"Tributo - DARF Simples", "05", Contribuinte1 | FinalidadeSempre | Receita6106, 0, "6"},
                              {"Tributo - DARF Normal", "06", Contribuinte1 | FinalidadeSempre, 0, "6"},
                              {"Tributo - GPS (Guia da Previdência Social)", "07", Contribuinte1 | FinalidadeSempre, 0, "6"}},
                    .limpaInssAntes = true,
                    .compensacaoInsercao = "5"},
         .regras = {.documento = R::Inicio,
                    .semDocumento = {{5, 7}},
                    .soMesmoBanco = {"02", "03", "04"},
                    .textoMesmoBanco = "Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."}},
        {.banco = 745,
         .aba = &F::Ctb,
         .nomeAba = "TabCitibank",
         .caption = "CitiBank",
         .paginas = "pgFormaLancCtb",
         .subAbas = {"TabCreditoCCCtb", "TabDupBancariaCtb"},
         .arruma = &F::arrumaCitibank,
         .cheques = {"073"},
         .rotuloCodBar = "lblCodBarCtb",
         .codigosCodBar = {"081"},
         .limpaCodBar = "SpeedButton20",
         .formas = {.combo = "dbFormaLancamentoCtb",
                    .itens = {{"DOC COMPE", "071", LimpaFilial},
                              {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072", LimpaFilial},
                              {"Cheque administrativo", "073"},
                              {"Pagamento de título bancário (Ficha de Compensação)", "081", LimpaFilial},
                              {"TED (novo)", "083", LimpaFilial}},
                    .limpaInssAntes = true,
                    .limpaServicoAntes = true}},
        // Banks with a tab of their own elsewhere (HSBC, the database-list banks) or none.
        {.banco = 275, .regras = {.documento = R::Inicio, .semDocumento = {{16, 18}, {22, 27}}}},
        {.banco = 399,
         .regras = {.documento = R::Inicio,
                    .finalidadeSemDocumento = "22",
                    .soMesmoBanco = {"01", "02", "05", "07", "34", "30"},
                    .soOutroBanco = {"03", "31"}}},
        {.banco = 756, .regras = {.documento = R::Fim, .codigoBanco = true, .referenciaSo16 = true}},
    };
    // Returned by reference. As the vector is static and const, its elements never move, and the
    // pointers that Banco() hands out stay usable as long as the table itself.
    return bancos;
}

// Finds the entry by code alone. Code 237 therefore gives the CNAB 240 entry whatever layout the
// caller is working with, and a caller that cares has to check the layout itself. Codes 275, 399
// and 756 are found too, though their entries hold rules and no tab.
const TBancoModalidade* TF_Titulo_Pagar_Detalhe_Modalidade::Banco(double Codigo)
{
    // A plain walk is enough for a table of this size. Bank codes are whole numbers, exact in a
    // double, so == is reliable; if a code were listed twice, the first entry would win.
    for (const TBancoModalidade& b : Bancos())
        if (b.banco == Codigo) return &b;
    // A bank that is not in the table, such as 422, ends here, so callers must test the pointer
    // before using it.
    return nullptr;
}

// Must run once, after the banks' tabs have been built: it uses each tab's credit page and
// supplier-bank edit and Citibank's branch panel without checks. The branch's button and label are
// created unconditionally, so a second run would double them.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaBancos()
{
    for (TAbaBanco* b : AbasBanco) {
        // The name is the tab's sufixo between "psqBanco" and "1": a sufixo of "Itau" would give
        // psqBancoItau1. Bradesco's button is the exception, with no digit at the end.
        const QString nome = b == &Bradesco ? QStringLiteral("psqBancoBradesco") : "psqBanco" + b->sufixo + "1";
        // A button already on the page under that name is used with the place it has. Only when
        // there is none is one created below, which avoids two buttons of the same name.
        b->psqBancoCredito = b->credito->findChild<ui::SpeedButton*>(nome);
        if (!b->psqBancoCredito) {
            b->psqBancoCredito = new ui::SpeedButton(b->credito, nome, QStringLiteral("..."));
            // The place for a page that brings no button of its own: from 212 to 236, on the first
            // row.
            ui::setBounds(b->psqBancoCredito, 212, 8, 24, 22);
        }
        // The handlers copy the pointer b, not the loop's variable itself. It points at a tab
        // structure that is a member of this form, so it stays valid as long as the handlers can
        // run.
        b->psqBancoCredito->OnClick = [this, b](QObject*) { PsqBancoCreditoClick(*b); };
        // One exit handler serves all these tabs; the few differences between the banks are
        // decided inside it by comparing the tab's address.
        b->bancoFornecedor->OnExit = [this, b](QObject*) { BancoFornecedorCreditoExit(*b); };
        b->bancoFornecedor->OnKeyDown = [this, b](QObject*, int& k, Qt::KeyboardModifiers) {
            // Real's search follows its button, which the payment form may disable.
            if (k == Qt::Key_F3 && (b != &Real || b->psqBancoCredito->isEnabled())) PsqBancoCreditoClick(*b);
        };
    }

    // The edit comes with the panel and is found by name. An unknown name gives null, and the
    // pointer is used below without a test, so the name here and on the panel must stay the same.
    dbeFilialCitiBank = pnlFilialCCCtb->findChild<ui::DBEdit*>(QStringLiteral("dbeFilialCitiBank"));
    psqFilialCitiBank = new ui::SpeedButton(pnlFilialCCCtb, QStringLiteral("psqFilialCitiBank"), QStringLiteral("..."));
    ui::setBounds(psqFilialCitiBank, 164, 3, 24, 22);
    // Starts empty and is filled by dbeFilialCitiBankExit. It is a plain label with no field
    // behind it, so it does not follow the row by itself.
    lblFilialCitiBank = new ui::Label(pnlFilialCCCtb, QStringLiteral("lblFilialCitiBank"), QString());
    // The button ends at 164 + 24 = 188, which leaves 8 pixels before the name.
    ui::setBounds(lblFilialCitiBank, 196, 6, 160, 16);
    psqFilialCitiBank->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::psqFilialCitiBankClick);
    dbeFilialCitiBank->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit);
    // Same key as on the supplier's bank, and likewise a direct call that does not depend on the
    // button's state.
    dbeFilialCitiBank->OnKeyDown = [this](QObject*, int& k, Qt::KeyboardModifiers) {
        if (k == Qt::Key_F3) psqFilialCitiBankClick(psqFilialCitiBank);
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BancoFornecedorCreditoExit(TAbaBanco& Aba)
{
    // The name is part of the row, so it is only written while the row is being edited.
    // PsqBancoCreditoClick puts the row into edit before it calls this.
    if (!emEdicao(MainTable)) return;
    data::Field& banco = campo("CODIGO_BANCO_FORNECEDOR");
    // An empty code needs no lookup. Returning here also keeps Bradesco's "not found" message for
    // codes that were really entered.
    if (banco.IsNull()) {
        // Banco do Brasil leaves an emptied bank's name; the others clear it.
        if (&Aba != &BB) campo("BANCO_CREDITO").Clear();
        return;
    }
    // A lookup without a result becomes an empty string, which the check for Bradesco below relies
    // on.
    const QString nome = nomeBanco(banco.AsVariant()).toString();
    // Written even when the name is empty, so that an unknown code does not keep the name of the
    // bank entered before it.
    campo("BANCO_CREDITO").SetAsString(nome);
    // Only for a supplier with an account at Banco do Brasil itself: with code 1 the clearing code
    // is emptied, with 341 it is kept. The other tabs do not touch it here.
    if (&Aba == &BB && banco.AsFloat() == 1) campo("CODIGO_COMPENSACAO").Clear();
    // Only Bradesco's tab reports an unknown bank. On the others the same code simply leaves the
    // name empty.
    if (&Aba == &Bradesco && nome.isEmpty()) {
        ui::MessageDlg(L("Banco não encontrado. Verifique!"), ui::MsgDlgType::Error, ui::mbOK);
        // The focus goes back to the edit so that the code can be corrected; the unknown code
        // itself stays in the field.
        if (ui::canFocus(Aba.bancoFornecedor)) SetActiveControl(Aba.bancoFornecedor);
    }
}

// The search behind each tab's "..." button and F3. It fills the code and then takes the same path
// as a typed one, so the name and the banks' special cases are handled in a single place.
void TF_Titulo_Pagar_Detalhe_Modalidade::PsqBancoCreditoClick(TAbaBanco& Aba)
{
    // The edit gets the focus before the search opens, so the user is back on the supplier's bank
    // afterwards, whether or not something was picked.
    if (ui::canFocus(Aba.bancoFornecedor)) SetActiveControl(Aba.bancoFornecedor);
    // The name comes first and the code second; the value that comes back is stored as the bank's
    // code, so the order of the columns matters.
    const QVariant v = pesquisa(L("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM NORVA_FIN.BANCO "
                                  "WHERE UPPER(NOME) LIKE UPPER(:wordsearch)"),
                                2, true);
    // Nothing picked, or no open dataset to write to: the row is left alone and is not put into
    // edit.
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("CODIGO_BANCO_FORNECEDOR").SetAsVariant(v);
    // Setting the field does not run the edit's exit handler by itself; without this call the row
    // would keep the previous bank's name beside the new code.
    BancoFornecedorCreditoExit(Aba);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::psqFilialCitiBankClick(QObject*)
{
    // Besides easing correction, this makes the branch's name appear: it is not looked up here but
    // in the edit's exit handler, which runs when the user moves on.
    if (ui::canFocus(dbeFilialCitiBank)) SetActiveControl(dbeFilialCitiBank);
    // The same constant is wrapped by dbeFilialCitiBankExit, so the branches offered here and the
    // names shown there come from one list.
    const QVariant v = pesquisa(SQL_FilialCitiBank, 1, false);
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    // As with the banks, the row enters edit only after a branch has been picked.
    if (!emEdicao(MainTable)) MainTable->Edit();
    // Stored as text, the form in which the exit handler later reads and compares it.
    campo("CODIGO_FILIAL").SetAsString(v.toString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit(QObject*)
{
    // An edit in progress is not required, because this handler only reads the row and sets a
    // label. The tests run from left to right, so the field is not read without an open dataset.
    // An empty branch clears the name left by the previous one.
    if (!MainTable || !MainTable->Active() || campo("CODIGO_FILIAL").AsString().isEmpty()) {
        lblFilialCitiBank->SetCaption(QString());
        return;
    }
    data::Query q;
    // Wraps the search's SQL as a subquery, so a code is resolved only if the search would offer
    // it. SQL_FilialCitiBank must therefore stay usable inside parentheses and keep its columns
    // named "Filial" and "Código"; the names are quoted, so case and accent count.
    q.SQL.SetText(QStringLiteral("SELECT \"Filial\" FROM (") + SQL_FilialCitiBank + QStringLiteral(") WHERE \"Código\" = :codigo"));
    // The code is bound as a parameter, so whatever was typed is compared as a value and does not
    // become part of the SQL.
    q.ParamByName(QStringLiteral("codigo")).SetAsString(campo("CODIGO_FILIAL").AsString());
    q.Open();
    // An unknown code shows an empty name and raises no message, and the code stays in the row.
    // Should several rows match, the first one is shown.
    lblFilialCitiBank->SetCaption(q.IsEmpty() ? QString() : q.Fields(0).AsString());
}

}  // namespace payables
