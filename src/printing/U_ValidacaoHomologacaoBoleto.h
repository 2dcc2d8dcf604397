#pragma once
// The homologation check of a bank account's boleto configuration. While a collection
// species and account pair is in homologation, each boleto stores the fingerprint of the
// configuration it was printed with (53 values joined by "|"); once the bank homologated the
// pair, the current configuration is compared with that fingerprint and every changed value
// is recorded in NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO for the divergence report.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform::data {
class DataSet;
}

namespace printing {

class TF_eDocImpressaoBoleto;

struct THomologacaoBoleto {
    double Id_homologacao_boleto = 0;
    QVariant Homologado;   // "0", "1", or null
    QString Chave_boleto;  // as stored (scrambled)
    QString Data_chave_boleto;
    QString Usuario_chave_boleto;
    QString Versao_chave_boleto;
    QString Descricao_conta;
    double Sequencial_titulo_receber = 0;
    double Id_especie_cobranca = 0;
    double sequencial_conta_corrente = 0;
};

// The pair being checked; empty between checks.
extern THomologacaoBoleto HomologacaoAtual;

// The check of the form's current title row.
void ValidaHomologacaoBoleto(TF_eDocImpressaoBoleto& Form);
QString montarChaveHomologacaoBoleto(platform::data::DataSet& Titulo, platform::data::DataSet& ParametrosFinanceiro,
                                     platform::data::DataSet& Parametros, const QString& Observacao,
                                     const QString& PostoAgencia, const QString& DadosAgencia);
THomologacaoBoleto LeHomologacaoBoleto(double IdEspecieCobranca, double SequencialContaCorrente);
// The key as it is stored: scrambled and sealed with the homologation secret (unsealed when
// no secret is set: such a key is never taken as homologated).
QString EmbaralhaChaveHomologacao(const QString& chave);
void GravaChaveHomologacao(const QString& Chave);
void ConfereChaveHomologacao(const QString& ChaveAtual);
void compararChaveHomologacaoBoleto(const QStringList& Homologada, const QStringList& Atual);
void RegistraDivergenciaHomologacao(const QString& Campo, const QString& ValorAntigo, const QString& ValorNovo);
bool ExisteDivergenciaHomologacao();
void ApagaDivergenciasHomologacao();
void LimpaHomologacaoAtual();
// The captions of the key's 58 parts, in order.
const QStringList& CamposChaveHomologacao();

}  // namespace printing
