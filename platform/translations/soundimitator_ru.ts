<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Диск</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Usage: %1</source>
        <translation>Использование: %1</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>Аргументы:</translation>
    </message>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>Показывает справку по параметрам командной строки.</translation>
    </message>
    <message>
        <source>Displays help including Qt specific options.</source>
        <translation>Показывает справку, включая параметры Qt.</translation>
    </message>
    <message>
        <source>[options]</source>
        <translation>[параметры]</translation>
    </message>
</context>
<context>
    <name>platform::QtFileDialogs</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 КиБ</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 МиБ</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <translation>%1 ГиБ</translation>
    </message>
    <message>
        <source>%1 TiB</source>
        <translation>%1 ТиБ</translation>
    </message>
</context>
<context>
    <name>sndconv</name>
    <message>
        <source>adpcm4, pcm8 or pcm16 (default pcm16)</source>
        <translation>adpcm4, pcm8 или pcm16 (по умолчанию pcm16)</translation>
    </message>
    <message>
        <source>noise gate: after D quiet samples in a row (strictly
between -T and T) the rest of the quiet run is silenced;
off unless given (the window&apos;s defaults are 127:20)</source>
        <translation>шумоподавление: после D тихих отсчётов подряд (строго
между -T и T) остаток тишины заменяется нулями;
без параметра выключено (в окне по умолчанию 127:20)</translation>
    </message>
    <message>
        <source>standard (default): the device&apos;s own encoder; high:
adpcm4 codes searched for the sound closest to the
recording (slower), pcm8 rounded instead of truncated;
the voice file format is the same</source>
        <translation>standard (по умолчанию): кодер самого прибора; high:
коды adpcm4 подбираются ближе всего к звуку записи
(медленнее), pcm8 округляется, а не отсекается;
формат файла голоса тот же</translation>
    </message>
    <message>
        <source>every recording to this EBU R128 loudness, -30 to -6
(e.g. -16), as far as the true peak stays at or below
-1 dBTP (if not: &quot;Громкость ниже цели на N дБ&quot; and
the file); replaces --normalize when both are given</source>
        <translation>каждая запись к этой громкости EBU R128, от -30 до -6
(например, -16), пока истинный пик не выше -1 dBTP
(иначе: &quot;Громкость ниже цели на N дБ&quot; и файл);
заменяет --normalize, если даны оба</translation>
    </message>
    <message>
        <source>stop at the first file that fails (default: go on)</source>
        <translation>остановиться на первой ошибке (по умолчанию: дальше)</translation>
    </message>
    <message>
        <source>convert N files at once, 1 to 64 (default: one per
core); messages and results come in the files&apos; order</source>
        <translation>конвертировать N файлов сразу, от 1 до 64 (по умолчанию
по одному на ядро); сообщения и итоги идут по порядку
файлов</translation>
    </message>
    <message>
        <source>also MP3, FLAC, Ogg, AIFF and WAV of any rate, channel
count and sample format: mixed to mono, resampled to
22050 Hz, dithered to 16 bits</source>
        <translation>также MP3, FLAC, Ogg, AIFF и WAV любой частоты, числа
каналов и формата отсчётов: сводится в моно,
передискретизируется в 22050 Гц, приводится к 16 битам
с дизерингом</translation>
    </message>
    <message>
        <source>with --any-input: the loudest sample at -1 dBFS</source>
        <translation>с --any-input: самый громкий отсчёт на -1 dBFS</translation>
    </message>
    <message>
        <source>with --any-input: cut leading and trailing samples
quieter than the gate threshold (exact silence when
the gate is off)</source>
        <translation>с --any-input: срезать тихие отсчёты в начале и в конце
(тише порога шумоподавления; точную тишину, когда
шумоподавление выключено)</translation>
    </message>
    <message>
        <source>open the converter window with the files waiting in it
(how the desktop opens recordings with sndconv);
nothing is converted until &quot;Конвертировать&quot; is
pressed; a file that is no WAV as above is read as
with --any-input, the others as WAV</source>
        <translation>открыть окно конвертора с ожидающими в нём файлами
(так рабочий стол открывает записи в sndconv);
ничего не конвертируется до нажатия &quot;Конвертировать&quot;;
файл, не являющийся таким WAV, читается как с
--any-input, остальные как WAV</translation>
    </message>
    <message>
        <source>this text</source>
        <translation>эта справка</translation>
    </message>
    <message>
        <source>usage:</source>
        <translation>использование:</translation>
    </message>
    <message>
        <source>Converts WAV recordings (PCM, mono, 16-bit, 22050 Hz) into voice files
beside them (same name, extension .TRV).
</source>
        <translation>Превращает записи WAV (PCM, моно, 16 бит, 22050 Гц) в файлы голосов рядом
с ними (то же имя, расширение .TRV).
</translation>
    </message>
    <message>
        <source>Each failure is one line on stderr; the last line on stdout is the summary.
Within one run a voice file is made from one recording only: a later file
that would replace it fails (&quot;Голос с таким именем уже сделан из другой
записи&quot;). A voice longer than a card holds (12 min 40 s) is kept, with a
warning line.
Exit status: 0 every file converted, 1 some file failed, 2 bad usage.
Without arguments sndconv opens the converter window.
</source>
        <translation>Каждая ошибка - одна строка в stderr; последняя строка в stdout - итог.
За один запуск файл голоса делается только из одной записи: следующий
файл, который заменил бы его, не конвертируется (&quot;Голос с таким именем
уже сделан из другой записи&quot;). Голос длиннее, чем помещается на карту
(12 мин 40 с), сохраняется, с предупреждением отдельной строкой.
Код выхода: 0 все файлы конвертированы, 1 какой-то файл не удался,
2 неверный вызов.
Без аргументов sndconv открывает окно конвертора.
</translation>
    </message>
</context>
<context>
    <name>sndload</name>
    <message>
        <source>Builds a card image file of the voices, in the order given: voice files and the
voices of list files (entries without a folder lie beside their list).</source>
        <translation>Собирает файл образа карты из голосов в заданном порядке: файлов голосов и
голосов из списков (записи без папки лежат рядом со своим списком).</translation>
    </message>
    <message>
        <source>Device model: A (Тарвел-А) or B (Тарвел-Б).</source>
        <translation>Модель прибора: A (Тарвел-А) или B (Тарвел-Б).</translation>
    </message>
    <message>
        <source>Adds the voices of a list file.</source>
        <translation>Добавляет голоса из файла списка.</translation>
    </message>
    <message>
        <source>The image file to write.</source>
        <translation>Файл образа, который записать.</translation>
    </message>
    <message>
        <source>Voice files.</source>
        <translation>Файлы голосов.</translation>
    </message>
    <message>
        <source>Tells whether memory cards (those `sndload devices` lists) hold what they
claim: blocks written at a few dozen places over the whole card are read back
from the card, and every block overwritten is put back. One line a card:
&quot;sdb: настоящая, 7580 Мбайт&quot; or &quot;sdb: поддельная: хранит не больше 7580 Мбайт
из 61035&quot;. A mounted card is not checked. Exit status 0 when every card is
genuine, 1 otherwise.</source>
        <translation>Проверяет, вмещают ли карты памяти (из списка `sndload devices`) заявленный
объём: блоки, записанные в нескольких десятках мест по всей карте, читаются
с карты обратно, и каждый перезаписанный блок возвращается на место. По
строке на карту: &quot;sdb: настоящая, 7580 Мбайт&quot; или &quot;sdb: поддельная: хранит
не больше 7580 Мбайт из 61035&quot;. Смонтированная карта не проверяется. Код
выхода 0, если все карты настоящие, иначе 1.</translation>
    </message>
    <message>
        <source>A card to check: its device path or name; give it once for each card.</source>
        <translation>Карта для проверки: путь к устройству или его имя; по разу на каждую карту.</translation>
    </message>
    <message>
        <source>Reads sysfs, the mount table and the devices below DIR.</source>
        <translation>Читает sysfs, таблицу монтирования и устройства внутри DIR.</translation>
    </message>
    <message>
        <source>open the loader window with voice files, lists or a card image</source>
        <translation>открыть окно заливки с файлами голосов, списками или образом</translation>
    </message>
    <message>
        <source>print the version</source>
        <translation>показать версию</translation>
    </message>
    <message>
        <source>build a card image file</source>
        <translation>собрать файл образа карты</translation>
    </message>
    <message>
        <source>show what a card image holds</source>
        <translation>показать, что содержит образ карты</translation>
    </message>
    <message>
        <source>play a voice through the sound output</source>
        <translation>проиграть голос через звуковой выход</translation>
    </message>
    <message>
        <source>list the memory cards that can be written</source>
        <translation>перечислить карты памяти, доступные для записи</translation>
    </message>
    <message>
        <source>write a card image file onto memory cards</source>
        <translation>записать файл образа на карты памяти</translation>
    </message>
    <message>
        <source>tell whether memory cards hold what they claim</source>
        <translation>проверить, вмещают ли карты заявленный объём</translation>
    </message>
    <message>
        <source>read a memory card&apos;s image into a file</source>
        <translation>прочитать образ с карты памяти в файл</translation>
    </message>
    <message>
        <source>take the voices out of a card image or a card</source>
        <translation>извлечь голоса из образа карты или с карты</translation>
    </message>
    <message>
        <source>Lists the memory cards that can be written, one a line: name, device path,
size, vendor and model, mount points.</source>
        <translation>Перечисляет карты памяти, доступные для записи, по одной на строку: имя, путь
к устройству, размер, производитель и модель, точки монтирования.</translation>
    </message>
    <message>
        <source>Takes the voices out of a card image file, or of a memory card, into OUTDIR
(empty or new): 01.trv, 02.trv, ... in card order, the list voices.txt naming
them, and for Тарвел-Б each voice&apos;s menu item as 01.png, 02.png, ...
For Тарвел-Б each voice&apos;s name is read back from its menu item and kept
before the card number in square brackets (&quot;Сова [01].trv&quot;, &quot;[03].trv&quot; for an
empty name), so that it shows the same name again; a voice whose picture
gives no name, or a name no file can carry, keeps its number and is told
on stderr (&quot;Голос 3: имя не прочитано с картинки&quot;).
A record that cannot become a voice the loader takes is named and skipped
(exit status 1). A file that appears in OUTDIR meanwhile is left alone and
stops the extraction, removing what it made. A card is given with --device.</source>
        <translation>Извлекает голоса из файла образа карты или с карты памяти в OUTDIR (пустую или
новую): 01.trv, 02.trv, ... в порядке карты, список voices.txt с ними, а для
Тарвел-Б пункт меню каждого голоса как 01.png, 02.png, ...
Для Тарвел-Б имя каждого голоса читается с его пункта меню и остаётся в имени
файла перед номером на карте в квадратных скобках (&quot;Сова [01].trv&quot;, &quot;[03].trv&quot;
для пустого имени), так что голос показывается под тем же именем; голос, чья
картинка не даёт имени, или имя, которое не может нести файл, остаётся под
номером, о чём говорится в stderr (&quot;Голос 3: имя не прочитано с картинки&quot;).
Запись, которая не может стать голосом для заливки, называется и пропускается
(код выхода 1). Файл, появившийся тем временем в OUTDIR, не трогается и
останавливает извлечение, сделанное удаляется. Карта задаётся через --device.</translation>
    </message>
    <message>
        <source>The folder for the voices: empty, or not there yet.</source>
        <translation>Папка для голосов: пустая или ещё не существующая.</translation>
    </message>
    <message>
        <source>Reads the card instead: its device path or name.</source>
        <translation>Читает вместо образа карту: путь к устройству или его имя.</translation>
    </message>
    <message>
        <source>The image file.</source>
        <translation>Файл образа.</translation>
    </message>
    <message>
        <source>Prints the header and directory of a card image and checks its records;
exits 1 on an inconsistent image.</source>
        <translation>Печатает заголовок и каталог образа карты и проверяет его записи;
на несогласованном образе завершается с кодом 1.</translation>
    </message>
    <message>
        <source>Writes every picture of a Тарвел-Б image, enlarged eight times.</source>
        <translation>Сохраняет все картинки образа Тарвел-Б, увеличенные в восемь раз.</translation>
    </message>
    <message>
        <source>Plays the voice once through, or over and over for S seconds.</source>
        <translation>Проигрывает голос один раз целиком или по кругу в течение S секунд.</translation>
    </message>
    <message>
        <source>How long to play, looped.</source>
        <translation>Сколько секунд играть по кругу.</translation>
    </message>
    <message>
        <source>The voice file.</source>
        <translation>Файл голоса.</translation>
    </message>
    <message>
        <source>Reads the card image from a memory card (one that `sndload devices` lists)
into a file: the header, the directory and every record, nothing past them.</source>
        <translation>Читает образ карты с карты памяти (из списка `sndload devices`) в файл:
заголовок, каталог и все записи, ничего за ними.</translation>
    </message>
    <message>
        <source>The card: its device path or name.</source>
        <translation>Карта: путь к устройству или его имя.</translation>
    </message>
    <message>
        <source>Writes a card image file onto memory cards (those `sndload devices` lists), all
at once, each read back and compared unless --no-verify. Only a whole card image
is written. The questions the window asks before a card is overwritten are asked
here; only a yes goes on. A card that holds the image already is left as it is.</source>
        <translation>Записывает файл образа карты на карты памяти (из списка `sndload devices`),
на все сразу, и каждую читает обратно и сравнивает, если не дан --no-verify.
Записывается только целый образ карты. Вопросы, которые окно задаёт перед
перезаписью карты, задаются и здесь; продолжает только ответ &quot;да&quot;. Карта, уже
содержащая этот образ, остаётся как есть.</translation>
    </message>
    <message>
        <source>A card to write: its device path or name; give it once for each card.</source>
        <translation>Карта для записи: путь к устройству или его имя; по разу на каждую карту.</translation>
    </message>
    <message>
        <source>Answers every question with yes.</source>
        <translation>Отвечает &quot;да&quot; на все вопросы.</translation>
    </message>
    <message>
        <source>Does not read the cards back.</source>
        <translation>Не читает карты обратно.</translation>
    </message>
    <message>
        <source>Appends a line for every card to the CSV file FILE: time, device, vendor, model,
serial, size, what the probe found, the image&apos;s name and SHA-256, the result.</source>
        <translation>Дописывает строку на каждую карту в CSV-файл FILE: время, устройство, производитель, модель, серийный номер, размер, что нашла проверка объёма, имя образа и его SHA-256, результат.</translation>
    </message>
    <message>
        <source>usage:</source>
        <translation>использование:</translation>
    </message>
</context>
</TS>
