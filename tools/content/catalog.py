"""The built-in catalogue: albums, their drawings and the clip-art each drawing is made from.

Each drawing is (texture-name prefix, openclipart-svg path relative to the package's svg folder).
Changing a prefix renames the drawing's files and its project key, so keep prefixes stable.
"""

# The "Age Groups" list, in order; albums refer to it by index. A drawing of an album must keep
# to its group's rule: at most maxRegions regions (none: no limit) and no region smaller than
# minRegionPixels at the drawing's size (1024 x 720 or 720 x 1024). Generation fills smaller
# pockets into the line, so the rule is also what the pictures are made with. toAge 99 stands
# for "and up".
AGE_GROUPS = [
    dict(fromAge=3, toAge=4, titleKey="AgeGroup.3to4", maxRegions=12, minRegionPixels=1500),
    dict(fromAge=5, toAge=6, titleKey="AgeGroup.5to6", maxRegions=25, minRegionPixels=600),
    dict(fromAge=7, toAge=99, titleKey="AgeGroup.7up", maxRegions=None, minRegionPixels=240),
]

# Drawings whose source starts with "proc:" are drawn by procedural.py; the others are
# openclipart-svg paths.
ALBUMS = [
    # --- 3 to 4: few, big areas -------------------------------------------------------------
    dict(id="pets", albumName="Little%20Animals", titleKey="Album.Pets", ageGroupIndex=0,
         delivery="builtin", kind="album", drawings=[
             ("pets_cat", "proc:pets_cat"),
             ("pets_bear", "proc:pets_bear"),
             ("pets_pig", "proc:pets_pig"),
             ("pets_duck", "proc:pets_duck"),
             ("pets_frog", "proc:pets_frog"),
             ("pets_mouse", "proc:pets_mouse"),
             ("pets_chick", "proc:pets_chick"),
             ("pets_snail", "proc:pets_snail"),
             ("pets_turtle", "proc:pets_turtle"),
             ("pets_whale", "proc:pets_whale"),
             ("pets_ladybird", "proc:pets_ladybird"),
             ("animals_fish", "animals/fish/yellow_gourami_01.svg"),
         ]),
    dict(id="fruit", albumName="Fruit", titleKey="Album.Fruit", ageGroupIndex=0, delivery="builtin",
         kind="album", drawings=[
             ("fruit_apple", "food/fruit/another_apple_01.svg"),
             ("fruit_bananas", "food/fruit/bananas_nicu_buculei_01.svg"),
             ("fruit_pear", "food/fruit/green_pear_01.svg"),
             ("fruit_strawberry", "food/fruit/strawberry_simple.svg"),
             ("fruit_watermelon", "food/fruit/watermelon_simple.svg"),
             ("fruit_cherries", "proc:fruit_cherries"),
             ("fruit_orange", "food/fruit/orange.svg"),
             ("fruit_lemon", "food/fruit/lemon_simple.svg"),
         ]),
    dict(id="toys", albumName="Toys%20and%20Faces", titleKey="Album.Toys", ageGroupIndex=0,
         delivery="builtin", kind="album", drawings=[
             ("toys_ball", "proc:toys_ball"),
             ("toys_balloons", "proc:toys_balloons"),
             ("toys_teddy", "proc:toys_teddy"),
             ("toys_kite", "proc:toys_kite"),
             ("toys_sun", "proc:toys_sun"),
             ("toys_girl", "proc:toys_girl"),
             ("toys_house", "proc:toys_house"),
             ("toys_castle", "proc:toys_castle"),
             ("toys_drum", "proc:toys_drum"),
         ]),
    dict(id="rides", albumName="Things%20That%20Go", titleKey="Album.Rides", ageGroupIndex=0,
         delivery="builtin", kind="album", drawings=[
             ("rides_car", "proc:rides_car"),
             ("rides_train", "proc:rides_train"),
             ("rides_boat", "proc:rides_boat"),
             ("rides_plane", "proc:rides_plane"),
             ("rides_tractor", "proc:rides_tractor"),
             ("rides_rocket", "proc:rides_rocket"),
             ("vehicles_ambulance", "transportation/vehicles/ambulans_romus_01.svg"),
         ]),
    dict(id="sweets", albumName="Sweets", titleKey="Album.Sweets", ageGroupIndex=0, delivery="builtin",
         kind="album", drawings=[
             ("sweets_icelolly", "food/desserts/glace_01_jean-victor_bal_01.svg"),
             ("sweets_softserve", "food/desserts/cone_soft_chocolate.svg"),
             ("sweets_muffin", "food/breads_and_carbs/muffin1.svg"),
             ("sweets_choclolly", "food/desserts/glace_4_jean-victor_bali_01.svg"),
             ("sweets_cupcake", "proc:sweets_cupcake"),
             ("sweets_donut", "proc:sweets_donut"),
         ]),
    # --- 5 to 6 ---------------------------------------------------------------------------
    dict(id="breakfast", albumName="Good%20Morning", titleKey="Album.Breakfast", ageGroupIndex=1,
         delivery="builtin", kind="album", drawings=[
             ("breakfast_milk", "food/beverages/milk_ganson.svg"),
             ("breakfast_egg", "food/meats_and_eggs/fried_egg.svg"),
             ("breakfast_eggcup", "food/meats_and_eggs/mcoon_01.svg"),
             ("breakfast_juice", "food/beverages/orange_juice_box.svg"),
             ("breakfast_cup", "food/beverages/tazza_di_caffe_architett_01.svg"),
             ("breakfast_mug", "food/beverages/coffee_ganson.svg"),
             ("sweets_cone", "food/desserts/cone_alt3.svg"),
             ("sweets_cake", "food/desserts/torta_architetto_frances_01.svg"),
         ]),
    dict(id="animals", albumName="Animals", titleKey="Album.Animals", ageGroupIndex=1, delivery="builtin",
         kind="album", drawings=[
             ("animals_dog", "animals/mammals/dog_05_drawn_with_strai_01.svg"),
             ("animals_horse", "animals/mammals/horses/cavallo_architetto_franc_06.svg"),
             ("animals_dino", "animals/dinosaurs/dino_architetto_francesc_08.svg"),
             ("animals_ladybird", "animals/bugs/coccinella_architetto_fr_01.svg"),
             ("animals_butterfly", "animals/bugs/farfalla_semplice_archit_01.svg"),
             ("animals_lion", "animals/mammals/big_cats/leone_architetto_frances_01.svg"),
             ("animals_elephant", "proc:animals_elephant"),
             ("animals_giraffe", "proc:animals_giraffe"),
         ]),
    dict(id="vehicles", albumName="On%20the%20Move", titleKey="Album.Vehicles", ageGroupIndex=1,
         delivery="builtin", kind="album", drawings=[
             ("vehicles_bus", "transportation/bus2_jarno_vasamaa_01.svg"),
             ("vehicles_rocket", "transportation/vehicles/rocket.svg"),
             ("vehicles_truck", "transportation/truck_jarno_vasamaa_.svg"),
             ("vehicles_racer", "transportation/road_runner_ganson.svg"),
             ("vehicles_fireengine", "proc:vehicles_fireengine"),
             ("vehicles_helicopter", "proc:vehicles_helicopter"),
         ]),
    # --- 7 and up: busy pictures ----------------------------------------------------------
    dict(id="details", albumName="Fine%20Details", titleKey="Album.Details", ageGroupIndex=2,
         delivery="builtin", kind="album", drawings=[
             ("animals_owl", "animals/birds/gufo_civetta_architetto__01.svg"),
             ("animals_bee", "animals/bugs/bee.svg"),
             ("vehicles_car", "transportation/dodge_neon_green_ganson.svg"),
             ("vehicles_jeep", "transportation/vehicles/blazer_01.svg"),
             ("fruit_grapes", "food/fruit/grapes_simple.svg"),
             ("fruit_peach", "food/fruit/pesca_architetto_frances_01.svg"),
             ("sweets_candy", "food/desserts/candy_02.svg"),
             ("sweets_lollipop", "food/desserts/candy_30.svg"),
             ("sweets_pie", "food/desserts/pie_apple.svg"),
             ("breakfast_lemonade", "food/beverages/lemonade.svg"),
         ]),
    # --- memory cards (not coloured; no region rule) ----------------------------------------
    dict(id="tiles", albumName="Memory%20Tiles", titleKey="Album.Tiles", ageGroupIndex=0, delivery="builtin",
         kind="tiles", drawings=[
             ("tile_flower", "plants/flowers/red_flower_01.svg"),
             ("tile_mushroom", "plants/mushroom.svg"),
             ("tile_heart", "recreation/holiday/valentines/hearth_christoph_brill_01.svg"),
             ("tile_monkey", "animals/mammals/happy_monkey_benji_park_01.svg"),
             ("tile_tree", "plants/trees/evergreen/tree.svg"),
             ("tile_lollipop", "food/desserts/candy_21.svg"),
             ("tile_house", "buildings/homes/house.svg"),
             ("tile_ball", "recreation/toys/ball.svg"),
             ("tile_teddy", "recreation/toys/simple_teddy_bear_gerald_01.svg"),
             ("tile_dino", "animals/dinosaurs/dino_architetto_francesc_02.svg"),
             ("tile_pumpkin", "food/zucca_architetto_frances_01.svg"),
             ("tile_sakura", "plants/flowers/sakura_01.svg"),
             ("tile_ninepin", "recreation/sports/9_ball_jarno_vasamaa.svg"),
             ("tile_wagon", "recreation/toys/wagon_01.svg"),
         ]),
    # --- for the content server -----------------------------------------------------------
    dict(id="party", albumName="Party%20Time", titleKey="Album.Party", ageGroupIndex=1, delivery="server",
         kind="album", drawings=[
             ("party_balloons", "recreation/party/palloncini_architetto_fr_01.svg"),
             ("party_hat", "recreation/party/hat_02.svg"),
             ("party_heartballoons", "recreation/party/heart-ballons_benji_park_01.svg"),
             ("party_scroll", "recreation/holiday/yellow-scroll_benji_park_01.svg"),
             ("party_weddingcake", "food/desserts/cake1_jarno_vasamaa_01.svg"),
         ]),
    dict(id="garden", albumName="House%20and%20Garden", titleKey="Album.Garden", ageGroupIndex=1,
         delivery="server", kind="album", drawings=[
             ("garden_tipi", "buildings/homes/home11.svg"),
             ("garden_cottage", "buildings/homes/home3.svg"),
             ("garden_appletree", "plants/trees/tree_whit_fruits_01.svg"),
             ("garden_tulips", "plants/flowers/tulips_ganson.svg"),
             ("garden_puppy", "animals/mammals/dog_01_drawn_with_strai_01.svg"),
         ]),
    dict(id="sport", albumName="Sport%20and%20Games", titleKey="Album.Sport", ageGroupIndex=2,
         delivery="server", kind="album", drawings=[
             ("sport_sailing", "transportation/boating/sailing_kids.svg"),
             ("sport_football", "recreation/sports/flaming_soccer_ball_01.svg"),
             ("sport_helmet", "recreation/sports/football_helmet_gerald_g_01.svg"),
             ("sport_shoe", "recreation/sports/tennis_shoe_jarno_vasama_.svg"),
             ("sport_sailboat", "transportation/boating/sailboat_illustration.svg"),
             ("sport_teddy", "recreation/toys/simple_teddy_bear_with__01.svg"),
             ("sport_blocks", "tools/toys/unit_blocks_lion_kimbro_01.svg"),
             ("party_present", "recreation/party/pacco_regalo_architetto__01.svg"),
             ("party_cake", "food/desserts/flat_cake_jean-victor_ba_01.svg"),
             ("garden_house", "buildings/homes/house_christoph_brill_01.svg"),
         ]),
    dict(id="music", albumName="Music", titleKey="Album.Music", ageGroupIndex=2, delivery="server",
         kind="album", drawings=[
             ("music_drum", "recreation/music/djambf_ganson.svg"),
             ("music_cello", "recreation/music/cello_ganson.svg"),
             ("music_horn", "recreation/music/french_horn_ganson.svg"),
             ("music_guitar", "recreation/music/guitar_jarno_vasamaa1.svg"),
             ("music_harp", "recreation/music/harp1_ganson.svg"),
             ("music_trumpet", "recreation/music/trumpet_pocket_colour_ganso.svg"),
             ("music_xylophone", "recreation/music/xylophone_ganson.svg"),
         ]),
]

# Folders (relative to content/) that the built-in resource loader reads.
DRAWINGS_PATH = "Textures/Drawings/"
TILES_PATH = "Textures/Memory/"
