# Installation endpoints: the only place where the servers the program talks to are chosen.
# Values carry no trailing "/". Override at configure time, e.g. -DBW_SITE_BASE_URL=https://example.org
set(BW_SITE_BASE_URL "https://www.bridgewick.app" CACHE STRING "Project site: update.json, toolkit.json, extension store")
set(BW_ALT_SITE_BASE_URL "https://mirror.bridgewick.app" CACHE STRING "Second server: alternate update.json, riskcontrol.json")
set(BW_HITOKOTO_URL "https://v1.hitokoto.cn/" CACHE STRING "Quote service read for aWord=Hitokoto (complete URL)")
set(BW_RECHRD_URL "https://api.chucknorris.io/jokes/random" CACHE STRING "Quote service read for aWord=Rechrd (complete URL; answer has a string member \"value\")")
set(BW_STORE_DEFAULT_BASE_URL "https://store.bridgewick.app" CACHE STRING "Default app-store server")
set(BW_STORE_ROUTE_2 "https://store-cdn.bridgewick.app" CACHE STRING "Second selectable app-store route")
set(BW_STORE_ROUTE_3 "https://store-backup.bridgewick.app" CACHE STRING "Third selectable app-store route")
set(BW_STORE_OPEN_PLATFORM_URL "https://store.bridgewick.app/open/" CACHE STRING "The app store's publisher page (开放平台)")
set(BW_STORE_PICTURE_HOST_MARK "bridgewick.app/" CACHE STRING "Domain ending of the store's picture host followed by \"/\"")
set(BW_HIDDEN_PROMPT_CODE "mbtw58306427" CACHE STRING "Answer the about page's hidden prompt accepts")
configure_file(${CMAKE_CURRENT_LIST_DIR}/endpoints.h.in ${CMAKE_BINARY_DIR}/generated/core/endpoints.h @ONLY)
