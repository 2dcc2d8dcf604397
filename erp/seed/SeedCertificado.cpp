/*
 * Completes rows that other seeds have written, then adds two shipped items to an invoice. Most
 * statements are updates, which change nothing when their row is absent, so the products, the
 * company with its parameters, the invoice and the boleto customer have to be seeded first.
 */
#include "erp/seed/SeedCertificado.h"

#include "erp/seed/SeedBoletos.h"
#include "erp/seed/SeedImpressaoFormulario.h"

namespace erp {

void seedCertificado(Connection& conn)
{
    // The meat cuts are edible; the soap and the industrial tallow are not.
    exec(conn, "UPDATE NORVA_VEN.PRODUTO SET COMESTIVEL = 1, ESPECIE_VOLUME = 'CAIXAS', "
               "DESCRICAO_CERTIFICADO = 'CARNE BOVINA RESFRIADA' WHERE CODIGO_PRODUTO IN (10001, 10002)");
    // Sets no certificate description, so product 10003 keeps whatever that column already held,
    // unlike the two cuts above.
    exec(conn, "UPDATE NORVA_VEN.PRODUTO SET COMESTIVEL = 1, ESPECIE_VOLUME = 'CAIXAS' WHERE CODIGO_PRODUTO = 10003");
    exec(conn, "UPDATE NORVA_VEN.PRODUTO SET COMESTIVEL = 0, ESPECIE_VOLUME = 'FARDOS' WHERE CODIGO_PRODUTO IN (20001, 10004)");

    // The company is the one that the form-printing seed defines, so its constant is used instead
    // of a literal.
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET SIF = '2345', ESTABELECIMENTO_ORIGEM = 'NORVA EMBALAGENS - UNIDADE OESTE', "
               "LOGRADOURO = 'RODOVIA BR 163 KM 12', NUMERO_ENDERECO = 'S/N' WHERE CODIGO_EMPRESA = :1",
         {Value(kFormularioEmpresa)});
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET SERIE_CERTIFICADO = 'A', GRAUS_CERTIFICADO = '-18', VIAS_CERTIFICADO = 2, "
               "INFORMAR_NUMERO_SIF = 1, IMPRIME_DADOS_CERTIFICADO = 0 WHERE CODIGO_EMPRESA = :1",
         {Value(kFormularioEmpresa)});

    // Invoice 501 shipped to the boleto customer: its NF-e's items, weighed.
    exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET CODIGO_CLIENTE = :1, MARCA = 'NORVA' WHERE SEQUENCIAL_NOTA_SAIDA = :2",
         {Value(kBoletoCliente), Value(kCertificadoNotaSaida)});
    const struct {
        int item;
        const char* descricao;
        const char* unidade;
        double quantidade, peso;
    } itens[] = {{1, "CAIXA DE PAPELAO ONDULADO 40X30", "UN", 250, 105}, {2, "FITA ADESIVA TRANSPARENTE 48MM", "RL", 36, 6.48}};
    // Adding the item number to the base gives ids 996101 and 996102. Further items need distinct
    // numbers that stay within the kept band.
    for (const auto& i : itens)
        exec(conn, "INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, DESCRICAO, UNIDADE, "
                   "QUANTIDADE, PESO) VALUES (:1, :2, :3, :4, :5, :6)",
             {Value(kCertificadoItens + i.item), Value(kCertificadoNotaSaida), Value(i.descricao), Value(i.unidade), Value(i.quantidade),
              Value(i.peso)});
}

}  // namespace erp
