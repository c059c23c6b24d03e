# What the Windows build adds after the core (text, platform, http, lookup): the command-line
# front end. The window and the tray, and the Linux-only tools, are not part of it.
add_subdirectory(cli)
