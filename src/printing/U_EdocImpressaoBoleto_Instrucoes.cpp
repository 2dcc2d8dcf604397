// The boleto's instructions: the observation text of the account or bank with its
// placeholders replaced by the title's data, the fixed lines of the billing method, and the
// cut of those texts into the eight stored lines.

#include "printing/U_EdocImpressaoBoleto.h"

#include "framework/U_NORVA.h"

#include "platform/data/Field.h"
#include "platform/data/FormatSettings.h"

namespace printing {

namespace data = platform::data;

namespace {

// "####0.00" and ",0.00" under the session's separators (the second with thousands).
QString formato2(double v) { return data::formatFloat(QStringLiteral("####0.00"), v); }
// With a comma for decimals and a point for thousands, 1234.5 becomes "1.234,50" here and
// "1234,50" in formato2.
QString formatoMilhar(double v) { return data::formatFloat(QStringLiteral(",0.00"), v); }
// The shortest decimal text of the number, with the session's decimal separator.
QString formatoCurto(double v)
{
    // Fifteen significant digits without trailing zeros: 5.0 gives "5" and 2.5 gives "2,5" where
    // the separator is a comma, so whole days print without decimals.
    return QString::number(v, 'g', 15).replace(QLatin1Char('.'), data::formatSettings().decimalSeparator);
}

QString substitui(const QString& texto, const QString& marca, const QString& valor)
{
    return U_NORVA::SubstituiTexto(texto, marca, valor);
}

// The first value of a one-row lookup of the title; empty without a row or on any error.
QString consultaTitulo(const char* sql, double titulo)
{
    // A failed lookup must not stop the boleto: the caller gets an empty text and the placeholder
    // is replaced by nothing.
    try {
        data::Query q;
        q.SQL.SetText(QLatin1String(sql));
        // Each SQL text passed in has to name its parameter SEQ.
        q.ParamByName(QStringLiteral("SEQ")).SetAsFloat(titulo);
        q.Open();
        if (q.IsEmpty() || q.FieldCount() == 0) return QString();
        return q.Fields(0).AsString();
    } catch (const std::exception&) {
        return QString();
    }
}

// A date text of the title row in "dd/mm/yyyy"; an empty text stays empty, one that does
// not read as a date gives a null string.
QString dataTexto(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return QString(QLatin1String(""));
    // The formats are tried in order and the first that fits wins. "2024-03-05" fails the first,
    // fits the second and comes out as "05/03/2024".
    for (const char* f : {"dd/MM/yyyy", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid()) return d.date().toString(QStringLiteral("dd/MM/yyyy"));
        const QDate dd = QDate::fromString(t, QLatin1String(f));
        if (dd.isValid()) return dd.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return QString();
}

// The placeholder replaced by the lookup's value, the lookup run only when the text holds it.
QString substituiConsulta(const QString& texto, const char* marca, const char* sql, double titulo)
{
    const QString m = QLatin1String(marca);
    return texto.contains(m) ? substitui(texto, m, consultaTitulo(sql, titulo)) : texto;
}

}  // namespace

QString TF_eDocImpressaoBoleto::SubstituiNumeroNota(const QString& Texto, double SequencialTitulo)
{
    // The inner join finds no row for a title linked only to an order, so its placeholder becomes
    // empty. With several notes the first row returned is used, as the select has no order.
    return substituiConsulta(Texto, "<numero nota>",
                             "SELECT NS.NOTA_SAIDA FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT "
                             "JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA "
                             "WHERE RT.SEQUENCIAL_TITULO_RECEBER = :SEQ",
                             SequencialTitulo);
}

QString TF_eDocImpressaoBoleto::SubstituiNumeroPedido(const QString& Texto, double SequencialTitulo)
{
    return substituiConsulta(Texto, "<numero pedido>",
                             "SELECT P.NUMERO_PEDIDO FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT "
                             "JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = RT.SEQUENCIAL_PEDIDO "
                             "WHERE RT.SEQUENCIAL_TITULO_RECEBER = :SEQ",
                             SequencialTitulo);
}

// Handles two placeholders in turn, the second on the result of the first; each runs its own query
// only if present.
QString TF_eDocImpressaoBoleto::SubstituiCodigoCliente(const QString& Texto, double SequencialTitulo)
{
    const QString r = substituiConsulta(
        Texto, "<codigo cliente>", "SELECT CODIGO_CLIENTE FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ",
        SequencialTitulo);
    return substituiConsulta(r, "<codigo agente>",
                             "SELECT CODIGO_REPRESENTANTE FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ",
                             SequencialTitulo);
}

QString TF_eDocImpressaoBoleto::SubstituiValorAbatimento(const QString& Texto, int GerarObsPadrao, double Valor,
                                                         double OpcaoValor)
{
    // Reset before the early return, so the flag speaks for this text and not for an earlier
    // title's.
    ObservacaoValorAbatimento = 0;
    const QString marca = QStringLiteral("<valor abatimento>");
    if (!Texto.contains(marca)) return Texto;
    ObservacaoValorAbatimento = 1;
    QString valor;
    // With GerarObsPadrao 1 the placeholder stands for a whole sentence: 150 gives " Conceder
    // Abatimento de R$150,00 sobre o Valor do Título", while a zero value or a nonzero OpcaoValor
    // removes the placeholder. In the other modes only the number is put in, so zero prints as
    // "0,00".
    if (GerarObsPadrao == 1) {
        if (Valor > 0 && OpcaoValor == 0)
            valor = QStringLiteral(" Conceder Abatimento de R$") + formatoMilhar(Valor) + QStringLiteral(" sobre o Valor do Título");
    } else {
        valor = formatoMilhar(Valor);
    }
    return substitui(Texto, marca, valor);
}

// This placeholder has an underscore; the one with a space is a separate marker, replaced in
// SubstituiMulta with the same value.
QString TF_eDocImpressaoBoleto::SubstituiValorMulta(const QString& Texto, double ValorMulta)
{
    return substitui(Texto, QStringLiteral("<valor_multa>"), formato2(ValorMulta));
}

QString TF_eDocImpressaoBoleto::SubstituiDiasProtesto(const QString& Texto, int GerarObsPadrao, double Dias)
{
    ObservacaoDiasProtesto = 0;
    const QString marca = QStringLiteral("<dias protesto>");
    if (!Texto.contains(marca)) return Texto;
    // Records that the placeholder was in the text, not that a sentence came out of it: it is 1
    // even when Dias is 0 and the placeholder is simply removed.
    ObservacaoDiasProtesto = 1;
    QString valor;
    // As for the abatement, mode 1 writes a sentence: 5 gives "Sujeito a Protesto após 5 dias do
    // Vencimento". Other modes put in the bare number.
    if (GerarObsPadrao == 1) {
        if (Dias > 0)
            valor = QStringLiteral("Sujeito a Protesto após ") + formatoCurto(Dias) + QStringLiteral(" dias do Vencimento");
    } else {
        valor = formatoCurto(Dias);
    }
    return substitui(Texto, marca, valor);
}

// Two placeholders take the percentage. The angle brackets are part of each marker, so replacing
// "<multa>" cannot touch "<valor multa>" or "<percentual multa>".
QString TF_eDocImpressaoBoleto::SubstituiMulta(const QString& Texto, double ValorMulta, double PercentualMulta)
{
    QString r = substitui(Texto, QStringLiteral("<valor multa>"), formato2(ValorMulta));
    r = substitui(r, QStringLiteral("<multa>"), formato2(PercentualMulta));
    return substitui(r, QStringLiteral("<percentual multa>"), formato2(PercentualMulta));
}

QString TF_eDocImpressaoBoleto::SubstituiMoraDiaria(const QString& Texto, double ValorMora, double PercentualMora)
{
    const QString r = substitui(Texto, QStringLiteral("<valor mora diaria>"), formato2(ValorMora));
    return substitui(r, QStringLiteral("<percentual mora diaria>"), formato2(PercentualMora));
}

QString TF_eDocImpressaoBoleto::SubstituiValorDesconto(const QString& Texto, double ValorDesconto, double PercentualDesconto)
{
    const QString r = substitui(Texto, QStringLiteral("<valor desconto>"), formato2(ValorDesconto));
    return substitui(r, QStringLiteral("<percentual desconto>"), formato2(PercentualDesconto));
}

// The date comes first and the text second, the reverse of the sibling methods. Both are QString,
// so swapped arguments would still compile.
QString TF_eDocImpressaoBoleto::SubstituiDataDesconto(const QString& DataTexto, const QString& Texto)
{
    const QString marca = QStringLiteral("<data desconto>");
    if (!Texto.contains(marca)) return Texto;
    const QString d = dataTexto(DataTexto);
    // A date that cannot be read leaves the text as it is, placeholder included; a missing date
    // gives an empty, non-null text and removes the placeholder.
    return d.isNull() ? Texto : substitui(Texto, marca, d);
}

QString TF_eDocImpressaoBoleto::SubstituiDataProtesto(const QString& DataTexto, const QString& Texto)
{
    const QString marca = QStringLiteral("<data protesto>");
    if (!Texto.contains(marca)) return Texto;
    const QString d = dataTexto(DataTexto);
    return d.isNull() ? Texto : substitui(Texto, marca, d);
}

// Passes the text through each substitution in turn, with the values of the current row of
// Q_Impressao_Boleto_Laser, so that query must stand on the title being printed. The two
// Observacao flags are set along the way.
QString TF_eDocImpressaoBoleto::SubstituiObservacao(const QString& Texto, int GerarObsPadrao, int OpcaoValor)
{
    data::Query& q = Q_Impressao_Boleto_Laser;
    // A column that is absent or null counts as 0, so the substitutions need no null handling of
    // their own.
    const auto num = [&q](const char* c) {
        data::Field* f = q.FindField(QLatin1String(c));
        return f && !f->IsNull() ? f->AsFloat() : 0.0;
    };
    // Date columns are written as dd/MM/yyyy, the first format dataTexto tries; a null gives an
    // empty text, which clears the placeholder.
    const auto txt = [&q](const char* c) {
        data::Field* f = q.FindField(QLatin1String(c));
        if (!f || f->IsNull()) return QString();
        return f->DataType() == data::FieldType::Date || f->DataType() == data::FieldType::DateTime
                   ? f->AsDate().toString(QStringLiteral("dd/MM/yyyy"))
                   : f->AsString();
    };
    const double titulo = num("SEQUENCIAL_TITULO_RECEBER");
    QString t = SubstituiNumeroNota(Texto, titulo);
    t = SubstituiNumeroPedido(t, titulo);
    t = SubstituiCodigoCliente(t, titulo);
    t = SubstituiValorAbatimento(t, GerarObsPadrao, num("DESCONTO_ABATIMENTO"), OpcaoValor);
    t = SubstituiValorMulta(t, num("VALOR_MULTA"));
    t = SubstituiDiasProtesto(t, GerarObsPadrao, num("DIAS_PROTESTO"));
    t = SubstituiMulta(t, num("VALOR_MULTA"), num("MULTA"));
    t = SubstituiMoraDiaria(t, num("MORA_DIARIA"), num("PERCENTUAL_MORA_DIARIA"));
    t = SubstituiValorDesconto(t, num("VALOR_DESCONTO"), num("DESCONTO"));
    t = SubstituiDataDesconto(txt("DATA_DESCONTO"), t);
    return SubstituiDataProtesto(txt("DATA_PROTESTO"), t);
}

// Fills gbBoleto.Instrucoes for the current title: the observation first, then the fixed lines of
// the method, then the notice for an updated value. Codigo_Banco, Metodo_Faturamento, the
// assignor's data and the corresponding bank in gbBoleto must already be set for this title.
void TF_eDocImpressaoBoleto::MontaInstrucoesBoleto(int OpcaoValor, bool Laser)
{
    // A laser print therefore never carries the two closing lines of option 2.
    if (Laser) OpcaoValor = 0;
    data::Query& q = Q_Impressao_Boleto_Laser;
    const auto f = [&q](const char* c) -> data::Field& { return q.FieldByName(QLatin1String(c)); };
    TgbTitulo& t = gbBoleto;
    t.GeraObsevacaoPadraoVariaveis = 0;
    // gbBoleto serves one title after another, so without this the lines of the previous title
    // would stay.
    t.Instrucoes.clear();
    // What the last substitution found belongs to its title: one without observation has none.
    ObservacaoValorAbatimento = 0;
    ObservacaoDiasProtesto = 0;
    const QString correspondente = t.Cedente.ContaBancaria.BancoCorrespondente;

    Q_Observacao_Banco.Close();
    bool ok = false;
    const double bancoCorrespondente = correspondente.toDouble(&ok);
    // The observation is looked up under the corresponding bank when its code reads as a number,
    // otherwise under Codigo_Banco.
    Q_Observacao_Banco.ParamByName(QStringLiteral("BANCO")).SetAsFloat(ok && !correspondente.isEmpty() ? bancoCorrespondente
                                                                                                      : Codigo_Banco);
    Q_Observacao_Banco.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(f("SEQ_CONTA_CORRENTE_DEFAULT").AsFloat());
    Q_Observacao_Banco.Open();
    // Points into the open query, so it may only be read before the Close further down.
    data::Field* obs = Q_Observacao_Banco.IsEmpty() ? nullptr : &Q_Observacao_Banco.FieldByName(QStringLiteral("OBSERVACAO_BOLETO"));
    possuiObservacao_ = obs && !obs->IsNull();
    observacaoSubstituida_.clear();
    if (possuiObservacao_) {
        if (!CorrespondenteSemInstrucoes(correspondente)) t.Instrucoes << QStringLiteral("  ");
        const int padrao = Q_Observacao_Banco.FieldByName(QStringLiteral("GERAR_OBS_PADRAO_VARIAVEIS")).AsInteger();
        t.GeraObsevacaoPadraoVariaveis = padrao;
        // Kept apart as well, because CortaLinhasInstrucao splits this text itself, while
        // Instrucoes holds it as a single entry.
        observacaoSubstituida_ = SubstituiObservacao(obs->AsString(), padrao, OpcaoValor);
        t.Instrucoes << observacaoSubstituida_;
    }
    // Stores the text as registered, with its placeholders still in it.
    if (!Laser) V_ObservacaoBoleto = obs ? obs->AsString() : QString();
    Q_Observacao_Banco.Close();

    // Any other code leaves EspecieDocumento as it was before the call.
    const QString especie = f("ESPECIE_BOLETO").AsString().trimmed();
    if (especie == QLatin1String("DM")) t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    else if (especie == QLatin1String("DMI")) t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantialIndicacao;

    const int banco = int(Codigo_Banco);
    const QString multa = f("MULTA").AsString();
    // The protest period depends on the value: exactly 300 gets the 20-day line, 300.01 the 5-day
    // line.
    if (Metodo_Faturamento == QLatin1String("METODO_B") && f("EMPRESA_LOCAL").AsInteger() == 1) {
        t.Instrucoes << QStringLiteral("  ");
        // The laser print has no protest line.
        if (!Laser)
            t.Instrucoes << (f("VALOR").AsFloat() > 300 ? QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO")
                                                        : QStringLiteral("PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO"))
                         << QStringLiteral("  ");
        t.Instrucoes << QStringLiteral("C.N.P.J./CEDENTE - ") + Q_DadosCedente.FieldByName(QStringLiteral("CGC")).AsString()
                     << QStringLiteral("  ");
        // Stands in for the spacer and observation added above, so the closing client and note
        // line keeps its place. Outside the laser print it is entry eight either way, the last one
        // CortaLinhasInstrucao takes.
        if (!possuiObservacao_) t.Instrucoes << QStringLiteral("  ") << QStringLiteral("  ");
        t.Instrucoes << QStringLiteral("(") + f("CODIGO_CLIENTE_REPRESENTANTE").AsString() + QStringLiteral(") (NF: ") +
                            QString::number(f("NOTA_SAIDA").AsFloat(), 'g', 15) + QStringLiteral(")");
    } else {
        // The bank's own lines for the method, else the general ones.
        TgbDadosBanco dados;
        dados.Laser = Laser;
        dados.MetodoFaturamento = Metodo_Faturamento;
        dados.OpcaoValor = OpcaoValor;
        dados.PossuiObservacao = possuiObservacao_;
        dados.CorrespondenteSemInstrucoes = CorrespondenteSemInstrucoes(correspondente);
        dados.Multa = multa;
        dados.PercentualMulta = f("MULTA").AsFloat();
        dados.Valor = f("VALOR").AsFloat();
        // InstrucoesBanco has to stay first in the condition: it adds the bank's lines as it runs,
        // and placed after the method test it would be skipped for every other method. The general
        // lines follow only when it returns false.
        if (!InstrucoesBanco(banco, t, dados) && Metodo_Faturamento == QLatin1String("METODO_E") && !possuiObservacao_ &&
            !dados.CorrespondenteSemInstrucoes) {
            // A multa of "2" gives "Apos o vencimento cobrar 2%". Option 2 leaves it out, since
            // its closing notice says the amount already includes the fine.
            if (OpcaoValor != 2) t.Instrucoes << QStringLiteral("Apos o vencimento cobrar ") + multa + QStringLiteral("%");
            if (Laser) {
                // The protest line before the payment-order line.
                if (ObservacaoDiasProtesto == 0) t.Instrucoes << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
                t.Instrucoes << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
            } else {
                t.Instrucoes << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
                if (ObservacaoDiasProtesto == 0) t.Instrucoes << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
            }
            // Comes after the ESPECIE_BOLETO test on purpose of order: here it overrides a DM or
            // DMI set there.
            t.EspecieDocumento = TEspecieDocumento::edFatura;
        }
    }
    if (OpcaoValor == 2)
        t.Instrucoes << QStringLiteral("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.")
                     << QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
}

// Works on what MontaInstrucoesBoleto left in gbBoleto and the observation members, so it must
// follow that call for the same title. It always returns eight lines of at most 70 characters.
TF_eDocImpressaoBoleto::LinhasInstrucao TF_eDocImpressaoBoleto::CortaLinhasInstrucao() const
{
    LinhasInstrucao r;
    r.LocalPagamento = gbBoleto.LocalPagamento.left(70);
    QString t = possuiObservacao_ ? observacaoSubstituida_ : QString();
    if (!t.trimmed().isEmpty()) {
        // Line breaks are dropped because only periods divide the text here.
        t.remove(QLatin1Char('\r'));
        t.remove(QLatin1Char('\n'));
        for (int i = 0; i < 8; ++i) {
            // "Pagar no banco. Multa de 2%." gives "Pagar no banco.", "Multa de 2%." and six empty
            // lines: with no period left, p is 0, so the line is empty and nothing is removed.
            // What a sentence has beyond 70 characters is not carried to the next line.
            const int p = int(t.indexOf(QLatin1Char('.'))) + 1;   // 0 without a period
            r.Linhas << t.left(p).trimmed().left(70);
            t.remove(0, p);
        }
    } else {
        // Without an observation the first eight entries are taken as they stand; a shorter list
        // is filled up with empty lines.
        for (int i = 0; i < 8; ++i) r.Linhas << (i < gbBoleto.Instrucoes.size() ? gbBoleto.Instrucoes.at(i).left(70) : QString());
    }
    return r;
}

}  // namespace printing
