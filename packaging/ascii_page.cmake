# cmake -DIN=page.1 -DOUT=page.ascii.1 -P ascii_page.cmake
# The Czech manual page in ASCII, for the language-neutral man1 folder: each letter without its
# mark, the few symbols spelled out. man-db keeps one formatted copy of a man1 page for every
# locale, made in whichever locale first asked (the POSIX locale formats for ASCII, a UTF-8
# locale for UTF-8), so the page there must read the same in both; the page with its letters
# goes to cs/man1, which a Czech locale reads.
file(READ "${IN}" page)
string(ASCII 194 160 no_break_space)  # U+00A0 in UTF-8
string(REPLACE "${no_break_space}" "\\~" page "${page}")
foreach(pair "Á;A" "É;E" "Í;I" "Ó;O" "Ú;U" "Ý;Y" "á;a" "é;e" "í;i" "ó;o" "ú;u" "ý;y"
             "Č;C" "č;c" "Ď;D" "ď;d" "Ě;E" "ě;e" "Ň;N" "ň;n" "Ř;R" "ř;r" "Š;S" "š;s"
             "Ť;T" "ť;t" "Ů;U" "ů;u" "Ž;Z" "ž;z" "°; deg" "±;+/-" "²;^2" "ε;eps"
             "×;x" "„;\\(dq" "“;\\(dq")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(REPLACE "${from}" "${to}" page "${page}")
endforeach()
# No hyphenation: a UTF-8 locale breaks a word with U+2010, the POSIX locale with '-'.
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n" page "${page}")
file(WRITE "${OUT}" "${page}")
