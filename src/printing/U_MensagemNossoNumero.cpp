/*
 * Compares the counter that a bank or a current account numbers its boletos from with the end of
 * the account's range, and opens a modal window when that range is used up or nearly so.
 * VerificaFaixaNossoNumero reads the counter and the limits in one query, picks the case and
 * builds the text; ExibeMensagemNossoNumero puts the text in the form and waits until the user
 * closes it. The returned flag is separate from the window: a message can appear while the result
 * is still false.
 */
#include "printing/U_MensagemNossoNumero.h"

#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QFont>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;

TF_MensagemNossoNumero::TF_MensagemNossoNumero(QObject* owner) : TF_Single_Form5(owner, QStringLiteral("F_MensagemNossoNumero"))
{
    SetCaption(QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
    SetClientSize(469, 225);
    B_Sair->SetCaption(QStringLiteral("&Ok"));

    lblMensagem = new ui::Label(this, QStringLiteral("lblMensagem"));
    lblMensagem->SetAutoSize(false);
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(12);
    f.setBold(true);
    lblMensagem->setFont(f);
    lblMensagem->setStyleSheet(QStringLiteral("color: red;"));
    ui::setBounds(lblMensagem, 5, 51, 455, 123);

    Label1 = new ui::Label(this, QStringLiteral("Label1"),
                           QStringLiteral("Observação: Caso não deseje visualizar esta mensagem até que se atualize\n"
                                          "a Faixa de números válidos, acesse o cadastro de Contas Correntes\n"
                                          "e desmarque a opção de \"Exibir aviso de término da faixa\"."));
    Label1->SetAutoSize(false);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    ui::setBounds(Label1, 10, 173, 441, 39);
}

void ExibeMensagemNossoNumero(const QString& Mensagem, const QVariant& SeqNumeroConta)
{
    // The form is created without an owner, so nothing else frees it: it has to be freed both
    // after the window closes and when showing it throws.
    auto* form = ui::CreateForm<TF_MensagemNossoNumero>(nullptr);
    try {
        form->lblMensagem->SetCaption(Mensagem);
        form->SeqNumeroConta = SeqNumeroConta;
        ui::dialogs().ShowModal(*form);
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
}

bool VerificaFaixaNossoNumero(const QVariant& CodigoBanco, const QVariant& SeqNumeroConta)
{
    bool resultado = false;
    {
        data::Query q;
        // TIPO_NUMERACAO_BOLETO picks the counter: 'B', also assumed when null, takes the bank's
        // NUMERO_BOLETO and 'C' the account's own. The range limits come from the account in both
        // cases.
        q.SQL.Add(QStringLiteral("SELECT /*PRG# 4405*/ nvl(B.TIPO_NUMERACAO_BOLETO,'B') TIPO_NUMERACAO_BOLETO,"));
        q.SQL.Add(QStringLiteral("       DECODE(nvl(B.TIPO_NUMERACAO_BOLETO,'B'),'B',NVL(B.NUMERO_BOLETO, 0)"));
        q.SQL.Add(QStringLiteral("                                              ,'C',NVL(CC.NUMERO_BOLETO,0)) NUMERO_BOLETO,"));
        q.SQL.Add(QStringLiteral("       B.NOME NOME_BANCO,"));
        q.SQL.Add(QStringLiteral("       (CC.NUMERO_CONTA ||'-'||CC.DIGITO ||'(' || CC.NOME ||')') NOME_CONTA,"));
        q.SQL.Add(QStringLiteral("       CC.NOSSO_NUMERO_INI, CC.NOSSO_NUMERO_FIM, CC.FLAG_MENSAGEM, CC.QUANTIDADE_RESTA_MSG"));
        q.SQL.Add(QStringLiteral("  FROM NORVA_FIN.BANCO B,"));
        q.SQL.Add(QStringLiteral("       NORVA_FIN.AGENCIA AG,"));
        q.SQL.Add(QStringLiteral("       NORVA_FIN.CONTA_CORRENTE CC"));
        q.SQL.Add(QStringLiteral(" WHERE B.CODIGO_BANCO = AG.CODIGO_BANCO"));
        q.SQL.Add(QStringLiteral("   AND AG.ID_AGENCIA = CC.ID_AGENCIA"));
        q.SQL.Add(QStringLiteral("   AND B.CODIGO_BANCO = :CODIGO_BANCO"));
        q.SQL.Add(QStringLiteral("   AND CC.SEQUENCIAL_CONTA_CORRENTE = :SEQ_NUMERO_CONTA"));
        q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(CodigoBanco.toDouble());
        q.ParamByName(QStringLiteral("SEQ_NUMERO_CONTA")).SetAsFloat(SeqNumeroConta.toDouble());
        q.Open();
        // No matching account, or an account without a range end, means there is nothing to
        // compare: no window and a false result.
        if (q.IsEmpty() || q.FieldByName(QStringLiteral("NOSSO_NUMERO_FIM")).IsNull()) return false;

        const auto numero = [&q](const char* c) { return q.FieldByName(QLatin1String(c)).AsFloat(); };
        const double N = numero("NUMERO_BOLETO"), F = numero("NOSSO_NUMERO_FIM");
        const double Q = numero("QUANTIDADE_RESTA_MSG"), M = numero("FLAG_MENSAGEM");
        const bool doBanco = q.FieldByName(QStringLiteral("TIPO_NUMERACAO_BOLETO")).AsString() == QLatin1String("B");
        const QString conta = QStringLiteral("da conta corrente ") + q.FieldByName(QStringLiteral("NOME_CONTA")).AsString();

        QString primeira;
        // With F = 1000, N = 998 passes this test by, since 999 < 1000. N = 999 and N = 1000 show
        // the message but return false, and N = 1001 returns true. FLAG_MENSAGEM plays no part
        // here.
        if (N + 1 >= F) {
            // The counter holds the number just drawn: past the end it pays no one.
            resultado = N > F;
            primeira = QStringLiteral("A faixa de nosso-número ") + (doBanco ? QStringLiteral("acabou!") : conta + QStringLiteral(" acabou!"));
        } else if (N + Q >= F && M == 1) {
            // The early warning needs FLAG_MENSAGEM = 1 and at most Q numbers left: with F = 1000
            // and Q = 50 it starts at N = 950, while 949 stays silent. It leaves the result false.
            primeira = QStringLiteral("A faixa de nosso-número atual ") +
                       (doBanco ? QStringLiteral("está acabando!!") : conta + QStringLiteral(" está acabando!!"));
        } else {
            return false;
        }
        const QChar cr(13);
        // Fifteen significant digits keep a long number readable: the default of six would turn
        // 1234567 into 1.23457e+06.
        const QString mensagem = primeira + cr + QStringLiteral("Nosso-Número: ") + cr + QStringLiteral(" Atual  -> ") +
                                 QString::number(N + 1, 'g', 15) + cr + QStringLiteral(" Limite -> ") +
                                 q.FieldByName(QStringLiteral("NOSSO_NUMERO_FIM")).AsString() + cr + cr +
                                 QStringLiteral("Entre em contato com o Banco ") +
                                 q.FieldByName(QStringLiteral("NOME_BANCO")).AsString() + QStringLiteral(", para obter uma nova faixa.");
        ExibeMensagemNossoNumero(mensagem, SeqNumeroConta);
    }
    return resultado;
}

}  // namespace printing
