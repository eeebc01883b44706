<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pt_BR">
<context>
    <name>CaixaMensagem</name>
    <message>
        <source>Informação</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Atenção</source>
        <translation>Attention</translation>
    </message>
</context>
<context>
    <name>Comum</name>
    <message>
        <source>Apagar</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Limpar</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>Mensagem</name>
    <message>
        <source>Erro sem descrição.</source>
        <translation>Error without a description.</translation>
    </message>
</context>
<context>
    <name>Textos</name>
    <message>
        <source>F1 - Menu Fiscal</source>
        <translation>F1 - Fiscal Menu</translation>
    </message>
</context>
<context>
    <name>TfrmPesquisa</name>
    <message>
        <source>Digite para filtrar</source>
        <translation>Type to filter</translation>
    </message>
    <message>
        <source>Filtro</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Registros</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Nenhum registro encontrado.</source>
        <translation>No records found.</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TfrmTecladoAlfa</name>
    <message>
        <source>Texto digitado</source>
        <translation>Typed text</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>TfrmTecladoGenerico</name>
    <message>
        <source>Pesquisar comanda / consumidor</source>
        <translation>Search tab / customer</translation>
    </message>
    <message>
        <source>Ponto</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>Vírgula</source>
        <translation>Comma</translation>
    </message>
    <message>
        <source>Corrigir</source>
        <translation>Correct</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Teclado alfanumérico</source>
        <translation>Alphanumeric keyboard</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Valor digitado</source>
        <translation>Typed value</translation>
    </message>
    <message>
        <source>Valor inválido.</source>
        <translation>Invalid value.</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Informe a comanda</source>
        <translation>Enter the tab</translation>
    </message>
    <message>
        <source>Código NSU deve ser informado.</source>
        <translation>The NSU code must be entered.</translation>
    </message>
    <message>
        <source>Número de telefone inválido.</source>
        <translation>Invalid telephone number.</translation>
    </message>
    <message>
        <source>Número de telefone inválido. Formato esperado: (XX) 9 XXXX-XXXX.</source>
        <translation>Invalid telephone number. Expected format: (XX) 9 XXXX-XXXX.</translation>
    </message>
    <message>
        <source>DDD inválido. Informe um código de área válido no Brasil.</source>
        <translation>Invalid area code (DDD). Enter a valid Brazilian area code.</translation>
    </message>
    <message>
        <source>Código</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Crachá</source>
        <translation>Badge</translation>
    </message>
    <message>
        <source>Identidade</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>Nr. Comanda</source>
        <translation>Tab no.</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Valor deve ser informado.</source>
        <translation>A value must be entered.</translation>
    </message>
    <message>
        <source>O cartão não respondeu. Aproxime o cartão do leitor novamente.</source>
        <translation>The card did not answer. Hold the card to the reader again.</translation>
    </message>
    <message>
        <source>Não há menu fiscal registrado.</source>
        <translation>No fiscal menu is registered.</translation>
    </message>
    <message>
        <source>Não há teclado alfanumérico registrado.</source>
        <translation>No alphanumeric keyboard is registered.</translation>
    </message>
    <message>
        <source>Não há lista de pesquisa registrada.</source>
        <translation>No search list is registered.</translation>
    </message>
</context>
</TS>
