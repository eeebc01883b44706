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
    <message>
        <source>Detalhes</source>
        <translation>Details</translation>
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
    <name>Conexao</name>
    <message>
        <source>Configuração de conexão %1 inválida</source>
        <translation>Invalid connection setting %1</translation>
    </message>
    <message>
        <source>Não há configuração de conexão chamada &quot;%1&quot;: só existe a da estação (o nome vazio)</source>
        <translation>There is no connection setting named &quot;%1&quot;: only the station&apos;s own (the empty name) exists</translation>
    </message>
    <message>
        <source>Não foi possível ler o arquivo de conexão %1</source>
        <translation>Could not read the connection file %1</translation>
    </message>
    <message>
        <source>Não foi possível ler o arquivo de conexão %1: sua primeira linha está vazia</source>
        <translation>Could not read the connection file %1: its first line is empty</translation>
    </message>
    <message>
        <source>Não foi possível preparar a sessão do banco de dados: nenhuma conexão foi informada</source>
        <translation>Could not prepare the database session: no connection was given</translation>
    </message>
    <message>
        <source>erro desconhecido do banco de dados</source>
        <translation>unknown database error</translation>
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
    <name>ModeloPesquisa</name>
    <message>
        <source>Não foi possível mostrar a lista do dataset &quot;%1&quot;: seus dados não têm o campo &quot;%2&quot;</source>
        <translation>Could not show the list of dataset &quot;%1&quot;: its data has no field &quot;%2&quot;</translation>
    </message>
</context>
<context>
    <name>Srv_Vmk00461</name>
    <message>
        <source>Não foi possível ler a lista de comandas</source>
        <translation>Could not read the list of tabs</translation>
    </message>
    <message>
        <source>Não foi possível consultar a comanda do cartão</source>
        <translation>Could not look up the card&apos;s tab</translation>
    </message>
    <message>
        <source>o módulo de dados das comandas não foi criado</source>
        <translation>the tab data module has not been created</translation>
    </message>
    <message>
        <source>erro desconhecido</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para consultar a comanda do cartão</source>
        <translation>Could not connect to the database to look up the card&apos;s tab</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para pesquisar as comandas</source>
        <translation>Could not connect to the database to search the tabs</translation>
    </message>
    <message>
        <source>o servidor não respondeu em %1 s</source>
        <translation>the server did not answer within %1 s</translation>
    </message>
</context>
<context>
    <name>TPCSCConnector</name>
    <message>
        <source>(nenhum)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Não foi possível acessar os leitores de cartão</source>
        <translation>Could not reach the card readers</translation>
    </message>
    <message>
        <source>Não foi possível listar os leitores de cartão</source>
        <translation>Could not list the card readers</translation>
    </message>
    <message>
        <source>Não foi possível selecionar o leitor de cartão %1: %2 leitor(es) encontrado(s)</source>
        <translation>Could not select card reader %1: %2 reader(s) found</translation>
    </message>
    <message>
        <source>Não foi possível acompanhar o leitor de cartão %1</source>
        <translation>Could not watch the card reader %1</translation>
    </message>
    <message>
        <source>Não foi possível falar com o cartão no leitor %1</source>
        <translation>Could not talk to the card on reader %1</translation>
    </message>
    <message>
        <source>nenhum cartão está conectado</source>
        <translation>no card is connected</translation>
    </message>
    <message>
        <source>o comando está vazio</source>
        <translation>the command is empty</translation>
    </message>
    <message>
        <source>Não foi possível ler o cartão no leitor %1</source>
        <translation>Could not read the card on reader %1</translation>
    </message>
    <message>
        <source>nenhuma resposta em %1 s</source>
        <translation>no answer in %1 s</translation>
    </message>
    <message>
        <source>o leitor não respondeu em %1 s</source>
        <translation>the reader did not answer in %1 s</translation>
    </message>
    <message>
        <source>a leitura já tem o seu comando</source>
        <translation>the read has its command already</translation>
    </message>
</context>
<context>
    <name>Textos</name>
    <message>
        <source>F1 - Menu Fiscal</source>
        <translation>F1 - Fiscal Menu</translation>
    </message>
    <message>
        <source>Não foi possível converter o texto hexadecimal &quot;%1&quot;: número ímpar de dígitos (%2)</source>
        <translation>Could not convert the hex text &quot;%1&quot;: odd number of digits (%2)</translation>
    </message>
    <message>
        <source>Não foi possível converter o texto hexadecimal &quot;%1&quot;: &quot;%2&quot; na posição %3 não é um dígito hexadecimal</source>
        <translation>Could not convert the hex text &quot;%1&quot;: &quot;%2&quot; at position %3 is not a hex digit</translation>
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
    <message>
        <source>Não foi possível abrir a lista de pesquisa: nenhum dataset foi informado</source>
        <translation>Could not open the search list: no dataset was given</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa: o dataset &quot;%1&quot; não está aberto</source>
        <translation>Could not open the search list: the dataset &quot;%1&quot; is not open</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa: nenhuma aplicação de widgets roda nesta thread</source>
        <translation>Could not open the search list: no widget application runs on this thread</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa. Tente de novo; se continuar, chame o suporte.</source>
        <translation>Could not open the search list. Try again; if it goes on, call support.</translation>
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
    <message>
        <source>Não foi possível abrir o teclado alfanumérico: nenhuma aplicação de widgets roda nesta thread</source>
        <translation>Could not open the alphanumeric keyboard: no widget application runs on this thread</translation>
    </message>
    <message>
        <source>Não foi possível abrir o teclado alfanumérico. Tente de novo; se continuar, chame o suporte.</source>
        <translation>Could not open the alphanumeric keyboard. Try again; if it goes on, call support.</translation>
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
        <source>Consultando…</source>
        <translation>Looking up…</translation>
    </message>
    <message>
        <source>O cartão não respondeu. Aproxime o cartão do leitor novamente.</source>
        <translation>The card did not answer. Hold the card to the reader again.</translation>
    </message>
    <message>
        <source>O leitor de cartão não responde. Reconecte o leitor ao computador ou chame o suporte.</source>
        <translation>The card reader does not answer. Reconnect the reader to the computer or call for support.</translation>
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
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;linuxfb&quot; não encontra dispositivo DRM (/dev/dri/card*)</source>
        <translation>Could not show the keypad: the display platform &quot;linuxfb&quot; finds no DRM device (/dev/dri/card*)</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;linuxfb&quot; não abre o framebuffer %1: %2</source>
        <translation>Could not show the keypad: the display platform &quot;linuxfb&quot; cannot open the framebuffer %1: %2</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;eglfs&quot; não encontra dispositivo DRM (%1)</source>
        <translation>Could not show the keypad: the display platform &quot;eglfs&quot; finds no DRM device (%1)</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;vkkhrdisplay&quot; mostra só janelas Vulkan, não diálogos</source>
        <translation>Could not show the keypad: the display platform &quot;vkkhrdisplay&quot; shows Vulkan windows only, no dialogs</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;%1&quot; não está instalada</source>
        <translation>Could not show the keypad: the display platform &quot;%1&quot; is not installed</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: não há tela (DISPLAY não está definido)</source>
        <translation>Could not show the keypad: no display (DISPLAY is not set)</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a tela %1 não responde</source>
        <translation>Could not show the keypad: the display %1 does not answer</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: o programa roda uma aplicação Qt sem widgets</source>
        <translation>Could not show the keypad: the host runs a Qt application without widgets</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para consultar a comanda do cartão</source>
        <translation>Could not connect to the database to look up the card&apos;s tab</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para pesquisar as comandas</source>
        <translation>Could not connect to the database to search the tabs</translation>
    </message>
    <message>
        <source>Erro desconhecido.</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>Arquivo de parâmetros %1 inválido</source>
        <translation>Invalid parameter file %1</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: nenhum compositor Wayland responde em %1</source>
        <translation>Could not show the keypad: no Wayland compositor answers at %1</translation>
    </message>
    <message>
        <source>Verifique a conexão com o servidor e tente novamente.</source>
        <translation>Check the connection to the server and try again.</translation>
    </message>
    <message>
        <source>Tente de novo; se continuar, chame o suporte.</source>
        <translation>Try again; if it goes on, call for support.</translation>
    </message>
</context>
<context>
    <name>RelFiscais</name>
    <message>
        <source>Nenhum menu fiscal disponível.</source>
        <translation>No fiscal menu is available.</translation>
    </message>
</context>
</TS>
