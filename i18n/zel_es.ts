<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>CaixaMensagem</name>
    <message>
        <source>Informação</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmación</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Atenção</source>
        <translation>Atención</translation>
    </message>
    <message>
        <source>Detalhes</source>
        <translation>Detalles</translation>
    </message>
</context>
<context>
    <name>Comum</name>
    <message>
        <source>Apagar</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>Limpar</source>
        <translation>Limpiar</translation>
    </message>
</context>
<context>
    <name>Conexao</name>
    <message>
        <source>Configuração de conexão %1 inválida</source>
        <translation>Configuración de conexión %1 no válida</translation>
    </message>
    <message>
        <source>Não há configuração de conexão chamada &quot;%1&quot;: só existe a da estação (o nome vazio)</source>
        <translation>No hay ninguna configuración de conexión llamada &quot;%1&quot;: solo existe la de la estación (el nombre vacío)</translation>
    </message>
    <message>
        <source>Não foi possível ler o arquivo de conexão %1</source>
        <translation>No se pudo leer el archivo de conexión %1</translation>
    </message>
    <message>
        <source>Não foi possível ler o arquivo de conexão %1: sua primeira linha está vazia</source>
        <translation>No se pudo leer el archivo de conexión %1: su primera línea está vacía</translation>
    </message>
    <message>
        <source>Não foi possível preparar a sessão do banco de dados: nenhuma conexão foi informada</source>
        <translation>No se pudo preparar la sesión de la base de datos: no se indicó ninguna conexión</translation>
    </message>
    <message>
        <source>erro desconhecido do banco de dados</source>
        <translation>error desconocido de la base de datos</translation>
    </message>
</context>
<context>
    <name>Mensagem</name>
    <message>
        <source>Erro sem descrição.</source>
        <translation>Error sin descripción.</translation>
    </message>
</context>
<context>
    <name>ModeloPesquisa</name>
    <message>
        <source>Não foi possível mostrar a lista do dataset &quot;%1&quot;: seus dados não têm o campo &quot;%2&quot;</source>
        <translation>No se pudo mostrar la lista del dataset &quot;%1&quot;: sus datos no tienen el campo &quot;%2&quot;</translation>
    </message>
</context>
<context>
    <name>Srv_Vmk00461</name>
    <message>
        <source>Não foi possível ler a lista de comandas</source>
        <translation>No se pudo leer la lista de comandas</translation>
    </message>
    <message>
        <source>Não foi possível consultar a comanda do cartão</source>
        <translation>No se pudo consultar la comanda de la tarjeta</translation>
    </message>
    <message>
        <source>o módulo de dados das comandas não foi criado</source>
        <translation>el módulo de datos de las comandas no fue creado</translation>
    </message>
    <message>
        <source>erro desconhecido</source>
        <translation>error desconocido</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para consultar a comanda do cartão</source>
        <translation>No se pudo conectar a la base de datos para consultar la comanda de la tarjeta</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para pesquisar as comandas</source>
        <translation>No se pudo conectar a la base de datos para buscar las comandas</translation>
    </message>
    <message>
        <source>o servidor não respondeu em %1 s</source>
        <translation>el servidor no respondió en %1 s</translation>
    </message>
</context>
<context>
    <name>TPCSCConnector</name>
    <message>
        <source>(nenhum)</source>
        <translation>(ninguno)</translation>
    </message>
    <message>
        <source>Não foi possível acessar os leitores de cartão</source>
        <translation>No se pudo acceder a los lectores de tarjetas</translation>
    </message>
    <message>
        <source>Não foi possível listar os leitores de cartão</source>
        <translation>No se pudo listar los lectores de tarjetas</translation>
    </message>
    <message>
        <source>Não foi possível selecionar o leitor de cartão %1: %2 leitor(es) encontrado(s)</source>
        <translation>No se pudo seleccionar el lector de tarjetas %1: %2 lector(es) encontrado(s)</translation>
    </message>
    <message>
        <source>Não foi possível acompanhar o leitor de cartão %1</source>
        <translation>No se pudo vigilar el lector de tarjetas %1</translation>
    </message>
    <message>
        <source>Não foi possível falar com o cartão no leitor %1</source>
        <translation>No se pudo comunicar con la tarjeta en el lector %1</translation>
    </message>
    <message>
        <source>nenhum cartão está conectado</source>
        <translation>no hay ninguna tarjeta conectada</translation>
    </message>
    <message>
        <source>o comando está vazio</source>
        <translation>el comando está vacío</translation>
    </message>
    <message>
        <source>Não foi possível ler o cartão no leitor %1</source>
        <translation>No se pudo leer la tarjeta en el lector %1</translation>
    </message>
    <message>
        <source>nenhuma resposta em %1 s</source>
        <translation>ninguna respuesta en %1 s</translation>
    </message>
    <message>
        <source>o leitor não respondeu em %1 s</source>
        <translation>el lector no respondió en %1 s</translation>
    </message>
    <message>
        <source>a leitura já tem o seu comando</source>
        <translation>la lectura ya tiene su comando</translation>
    </message>
</context>
<context>
    <name>Textos</name>
    <message>
        <source>F1 - Menu Fiscal</source>
        <translation>F1 - Menú Fiscal</translation>
    </message>
    <message>
        <source>Não foi possível converter o texto hexadecimal &quot;%1&quot;: número ímpar de dígitos (%2)</source>
        <translation>No se pudo convertir el texto hexadecimal &quot;%1&quot;: número impar de dígitos (%2)</translation>
    </message>
    <message>
        <source>Não foi possível converter o texto hexadecimal &quot;%1&quot;: &quot;%2&quot; na posição %3 não é um dígito hexadecimal</source>
        <translation>No se pudo convertir el texto hexadecimal &quot;%1&quot;: &quot;%2&quot; en la posición %3 no es un dígito hexadecimal</translation>
    </message>
</context>
<context>
    <name>TfrmPesquisa</name>
    <message>
        <source>Digite para filtrar</source>
        <translation>Escriba para filtrar</translation>
    </message>
    <message>
        <source>Filtro</source>
        <translation>Filtro</translation>
    </message>
    <message>
        <source>Registros</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Nenhum registro encontrado.</source>
        <translation>No se encontraron registros.</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa: nenhum dataset foi informado</source>
        <translation>No se pudo abrir la lista de búsqueda: no se indicó ningún dataset</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa: o dataset &quot;%1&quot; não está aberto</source>
        <translation>No se pudo abrir la lista de búsqueda: el dataset &quot;%1&quot; no está abierto</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa: nenhuma aplicação de widgets roda nesta thread</source>
        <translation>No se pudo abrir la lista de búsqueda: ninguna aplicación de widgets se ejecuta en este hilo</translation>
    </message>
    <message>
        <source>Não foi possível abrir a lista de pesquisa. Tente de novo; se continuar, chame o suporte.</source>
        <translation>No se pudo abrir la lista de búsqueda. Inténtelo de nuevo; si continúa, llame al soporte.</translation>
    </message>
</context>
<context>
    <name>TfrmTecladoAlfa</name>
    <message>
        <source>Texto digitado</source>
        <translation>Texto ingresado</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Não foi possível abrir o teclado alfanumérico: nenhuma aplicação de widgets roda nesta thread</source>
        <translation>No se pudo abrir el teclado alfanumérico: ninguna aplicación de widgets se ejecuta en este hilo</translation>
    </message>
    <message>
        <source>Não foi possível abrir o teclado alfanumérico. Tente de novo; se continuar, chame o suporte.</source>
        <translation>No se pudo abrir el teclado alfanumérico. Inténtelo de nuevo; si continúa, llame al soporte.</translation>
    </message>
</context>
<context>
    <name>TfrmTecladoGenerico</name>
    <message>
        <source>Pesquisar comanda / consumidor</source>
        <translation>Buscar comanda / consumidor</translation>
    </message>
    <message>
        <source>Ponto</source>
        <translation>Punto</translation>
    </message>
    <message>
        <source>Vírgula</source>
        <translation>Coma</translation>
    </message>
    <message>
        <source>Corrigir</source>
        <translation>Corregir</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Teclado alfanumérico</source>
        <translation>Teclado alfanumérico</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Valor digitado</source>
        <translation>Valor ingresado</translation>
    </message>
    <message>
        <source>Valor inválido.</source>
        <translation>Valor no válido.</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Informe a comanda</source>
        <translation>Ingrese la comanda</translation>
    </message>
    <message>
        <source>Código NSU deve ser informado.</source>
        <translation>Debe ingresar el código NSU.</translation>
    </message>
    <message>
        <source>Número de telefone inválido.</source>
        <translation>Número de teléfono no válido.</translation>
    </message>
    <message>
        <source>Número de telefone inválido. Formato esperado: (XX) 9 XXXX-XXXX.</source>
        <translation>Número de teléfono no válido. Formato esperado: (XX) 9 XXXX-XXXX.</translation>
    </message>
    <message>
        <source>DDD inválido. Informe um código de área válido no Brasil.</source>
        <translation>Código de área (DDD) no válido. Ingrese un código de área válido de Brasil.</translation>
    </message>
    <message>
        <source>Código</source>
        <translation>Código</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Crachá</source>
        <translation>Credencial</translation>
    </message>
    <message>
        <source>Identidade</source>
        <translation>Documento de identidad</translation>
    </message>
    <message>
        <source>Nr. Comanda</source>
        <translation>N.º de comanda</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Valor deve ser informado.</source>
        <translation>Debe ingresar un valor.</translation>
    </message>
    <message>
        <source>Consultando…</source>
        <translation>Consultando…</translation>
    </message>
    <message>
        <source>O cartão não respondeu. Aproxime o cartão do leitor novamente.</source>
        <translation>La tarjeta no respondió. Acerque la tarjeta al lector nuevamente.</translation>
    </message>
    <message>
        <source>O leitor de cartão não responde. Reconecte o leitor ao computador ou chame o suporte.</source>
        <translation>El lector de tarjetas no responde. Vuelva a conectar el lector a la computadora o llame al soporte.</translation>
    </message>
    <message>
        <source>Não há menu fiscal registrado.</source>
        <translation>No hay ningún menú fiscal registrado.</translation>
    </message>
    <message>
        <source>Não há teclado alfanumérico registrado.</source>
        <translation>No hay ningún teclado alfanumérico registrado.</translation>
    </message>
    <message>
        <source>Não há lista de pesquisa registrada.</source>
        <translation>No hay ninguna lista de búsqueda registrada.</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;linuxfb&quot; não encontra dispositivo DRM (/dev/dri/card*)</source>
        <translation>No se pudo mostrar el teclado: la plataforma de video &quot;linuxfb&quot; no encuentra ningún dispositivo DRM (/dev/dri/card*)</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;linuxfb&quot; não abre o framebuffer %1: %2</source>
        <translation>No se pudo mostrar el teclado: la plataforma de video &quot;linuxfb&quot; no puede abrir el framebuffer %1: %2</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;eglfs&quot; não encontra dispositivo DRM (%1)</source>
        <translation>No se pudo mostrar el teclado: la plataforma de video &quot;eglfs&quot; no encuentra ningún dispositivo DRM (%1)</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;vkkhrdisplay&quot; mostra só janelas Vulkan, não diálogos</source>
        <translation>No se pudo mostrar el teclado: la plataforma de video &quot;vkkhrdisplay&quot; solo muestra ventanas Vulkan, no diálogos</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a plataforma de vídeo &quot;%1&quot; não está instalada</source>
        <translation>No se pudo mostrar el teclado: la plataforma de video &quot;%1&quot; no está instalada</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: não há tela (DISPLAY não está definido)</source>
        <translation>No se pudo mostrar el teclado: no hay pantalla (DISPLAY no está definido)</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: a tela %1 não responde</source>
        <translation>No se pudo mostrar el teclado: la pantalla %1 no responde</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: o programa roda uma aplicação Qt sem widgets</source>
        <translation>No se pudo mostrar el teclado: el programa ejecuta una aplicación Qt sin widgets</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para consultar a comanda do cartão</source>
        <translation>No se pudo conectar a la base de datos para consultar la comanda de la tarjeta</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados para pesquisar as comandas</source>
        <translation>No se pudo conectar a la base de datos para buscar las comandas</translation>
    </message>
    <message>
        <source>Erro desconhecido.</source>
        <translation>Error desconocido.</translation>
    </message>
    <message>
        <source>Arquivo de parâmetros %1 inválido</source>
        <translation>Archivo de parámetros %1 no válido</translation>
    </message>
    <message>
        <source>Não foi possível mostrar o teclado: nenhum compositor Wayland responde em %1</source>
        <translation>No se pudo mostrar el teclado: ningún compositor Wayland responde en %1</translation>
    </message>
    <message>
        <source>Verifique a conexão com o servidor e tente novamente.</source>
        <translation>Verifique la conexión con el servidor e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Tente de novo; se continuar, chame o suporte.</source>
        <translation>Inténtelo de nuevo; si continúa, llame al soporte.</translation>
    </message>
</context>
<context>
    <name>RelFiscais</name>
    <message>
        <source>Nenhum menu fiscal disponível.</source>
        <translation>No hay ningún menú fiscal disponible.</translation>
    </message>
</context>
</TS>
