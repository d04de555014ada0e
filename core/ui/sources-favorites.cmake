# The favourites manager of the web search box.
list(APPEND VELMORA_SOURCES FavoriteManagementUnit.h FavoriteManagementUnit.cpp)
